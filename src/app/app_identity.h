#pragma once
// The licence-agreement flag, the installation's identity and the debug
// switches read at start-up, each over the preference store.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class Preferences;

// Whether the licence agreement still has to be shown. One per process.
class EulaPreference : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showEula READ showEula NOTIFY showEulaChanged)

public:
    explicit EulaPreference(Preferences &store, QObject *parent = nullptr);
    static EulaPreference &instance();
    static EulaPreference *create(QQmlEngine *, QJSEngine *);

    bool showEula() const { return m_showEula; }
    // showEula = "app_showEULA", true when absent.
    void load();
    // The user agreed: showEula = false, stored at once.
    Q_INVOKABLE void accept();

Q_SIGNALS:
    void showEulaChanged();

private:
    Preferences &m_store;
    bool m_showEula = true;
};

// A random UUID v4 (36 lower-case characters) made on the first run and kept.
class AppInstanceId
{
public:
    explicit AppInstanceId(Preferences &store) : m_store(store) {}
    static AppInstanceId &instance();

    const QString &instanceId() const { return m_instanceId; }
    void loadOrCreate();

private:
    Preferences &m_store;
    QString m_instanceId;
};

// A new random UUID version 4 in its 36-character lower-case form.
QString newUuidV4();

// Program-wide flags set at start-up from "IceGatheringContinually" and
// "ShowDebugOverlay". The debug page changes showDebugOverlay while running.
extern bool iceGatheringContinually;
extern bool showDebugOverlay;
void loadDebugFlags(Preferences &store);

// "SelectedProfile", "video_quality_first" when absent.
QString selectedProfilePreference(Preferences &store);

} // namespace quorvel
