#pragma once
// The configuration placed above the root UI component at start-up: the
// flavour, the app version, the encoder profiles and the fixed receiver port.
// Read-only after start-up. The composition root hands it to whoever needs
// it; QML reads the singleton AppConfig (the same object).

#include "app/flavor.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

// Defined by the media session (the profiles loaded from profiles.json and the
// command line).
struct EncoderProfiles;

class AppConfig : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString flavorName READ flavorName CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(int receiverServicePort READ receiverServicePort CONSTANT)
    Q_PROPERTY(QString feedbackFormUrl READ feedbackFormUrl CONSTANT)
    Q_PROPERTY(QString apiBaseUrl READ apiBaseUrl CONSTANT)
    Q_PROPERTY(QString updateManifestUrl READ updateManifestUrl CONSTANT)
    Q_PROPERTY(bool hasEncoderProfiles READ hasEncoderProfiles CONSTANT)

public:
    static constexpr int kReceiverServicePort = 5100;

    AppConfig(Flavor flavor, QString appVersion, std::shared_ptr<const EncoderProfiles> profiles,
              int receiverServicePort, QString feedbackFormUrl, QObject *parent = nullptr);

    // For QML: the instance the composition root provided to the engine.
    static AppConfig *create(QQmlEngine *engine, QJSEngine *);

    const Flavor &flavor() const { return m_flavor; }
    QString flavorName() const { return m_flavor.name; }
    QString appVersion() const { return m_appVersion; }
    const std::shared_ptr<const EncoderProfiles> &encoderProfiles() const { return m_profiles; }
    bool hasEncoderProfiles() const { return m_profiles != nullptr; }
    int receiverServicePort() const { return m_receiverServicePort; }
    QString feedbackFormUrl() const { return m_feedbackFormUrl; }
    QString apiBaseUrl() const { return m_flavor.apiBaseUrl; }
    QString updateManifestUrl() const { return m_flavor.updateManifestUrl; }

private:
    const Flavor m_flavor;
    const QString m_appVersion;
    const std::shared_ptr<const EncoderProfiles> m_profiles;
    const int m_receiverServicePort;
    const QString m_feedbackFormUrl;
};

// The installed app version: the build's version text.
QString installedAppVersion();

} // namespace quorvel
