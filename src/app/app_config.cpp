#include "app/app_config.h"

#include <QJSEngine>
#include <QPointer>

namespace quorvel {
namespace {
QPointer<AppConfig> g_current;
} // namespace

AppConfig::AppConfig(Flavor flavor, QString appVersion,
                     std::shared_ptr<const EncoderProfiles> profiles, int receiverServicePort,
                     QString feedbackFormUrl, QObject *parent)
    : QObject(parent), m_flavor(std::move(flavor)), m_appVersion(std::move(appVersion)),
      m_profiles(std::move(profiles)), m_receiverServicePort(receiverServicePort),
      m_feedbackFormUrl(std::move(feedbackFormUrl))
{
}

AppConfig *AppConfig::current() { return g_current.data(); }

void AppConfig::setCurrent(AppConfig *config) { g_current = config; }

AppConfig *AppConfig::create(QQmlEngine *, QJSEngine *)
{
    if (!g_current) {
        g_current = new AppConfig(productionFlavor(), installedAppVersion(), nullptr,
                                  kReceiverServicePort, deploymentSettings().feedbackFormUrl);
    }
    QJSEngine::setObjectOwnership(g_current, QJSEngine::CppOwnership);
    return g_current;
}

QString installedAppVersion() { return QStringLiteral(QUORVEL_VERSION); }

} // namespace quorvel
