#include "app/app_identity.h"
#include "app/display_code_store.h"
#include "app/event_tracking.h"
#include "app/flavor.h"
#include "app/preferences.h"
#include "app/startup.h"
#include "app/startup_services.h"
#include "app/uncaught_errors.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)

int main(int argc, char *argv[])
{
    quorvel::installTerminateHandler();
    quorvel::GuardedApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorvel Sender"));

    const quorvel::Flavor flavor = quorvel::productionFlavor();
    const auto services = quorvel::defaultStartupServices();
    quorvel::AppStartup startup({*services, quorvel::EventTracker::instance(),
                                 quorvel::Preferences::instance(),
                                 quorvel::EulaPreference::instance(),
                                 quorvel::AppInstanceId::instance(),
                                 quorvel::DisplayCodeStore::instance(), QString(), QString()});
    if (!startup.startApp(QGuiApplication::arguments().mid(1), flavor))
        return 2;
    return app.exec();
}
