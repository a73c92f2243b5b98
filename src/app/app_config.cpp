/*
 * Holds start-up values moved in by the caller, and gives QML the instance already provided to its
 * engine instead of building a second one.
 */
#include "app/app_config.h"

#include "base/qml_singletons.h"

namespace quorvel {

AppConfig::AppConfig(Flavor flavor, QString appVersion,
                     std::shared_ptr<const EncoderProfiles> profiles, int receiverServicePort,
                     QString feedbackFormUrl, QObject *parent)
    : QObject(parent), m_flavor(std::move(flavor)), m_appVersion(std::move(appVersion)),
      m_profiles(std::move(profiles)), m_receiverServicePort(receiverServicePort),
      m_feedbackFormUrl(std::move(feedbackFormUrl))
{
}

AppConfig *AppConfig::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<AppConfig>(engine, "AppConfig");
}

// The build must define QUORVEL_VERSION as a string literal, which QStringLiteral needs.
QString installedAppVersion() { return QStringLiteral(QUORVEL_VERSION); }

} // namespace quorvel
