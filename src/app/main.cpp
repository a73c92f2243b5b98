#include "app/app_identity.h"
#include "app/app_link.h"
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
    const QStringList arguments = QGuiApplication::arguments().mid(1);
    // A "quorvel:" link for an instance that already runs goes there.
    if (quorvel::parseWindowArguments(arguments).kind == quorvel::WindowArguments::Kind::MainWindow
        && quorvel::handOverOrListenForAppLinks(arguments, &app))
        return 0;
    if (!startup.startApp(arguments, flavor))
        return 2;
    return app.exec();
}
