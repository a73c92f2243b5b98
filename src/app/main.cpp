#include "base/app_instance_id.h"
#include "base/eula_preference.h"
#include "base/malloc_arenas.h"
#include "app/app_icon.h"
#include "app/app_link.h"
#include "app/command_line.h"
#include "base/display_code_store.h"
#include "base/event_tracking.h"
#include "app/flavor.h"
#include "app/scene_graph_backend.h"
#include "base/log_buffer.h"
#include "base/logging.h"
#include "base/preferences.h"
#include "app/startup.h"
#include "app/startup_services.h"
#include "base/uncaught_errors.h"

#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)

int main(int argc, char *argv[])
{
    quorvel::boundMallocArenas();
    quorvel::installTerminateHandler();
    // A mistyped command line is answered before a display is needed.
    QStringList typed;
    for (int i = 1; i < argc; ++i)
        typed.append(QString::fromLocal8Bit(argv[i]));
    if (typed.value(0) != u"multi_window") {
        const quorvel::CommandLineCheck check = quorvel::checkCommandLine(typed);
        if (!check.ok) {
            std::fprintf(stderr, "quorvel-sender: %s\n%s\n", qPrintable(check.message),
                         qPrintable(quorvel::kCommandLineUsage));
            return 2;
        }
        if (!check.answer.isEmpty()) {
            std::fprintf(stdout, "%s\n", qPrintable(check.answer));
            return 0;
        }
    }

    // Forked while this is the only thread; read before the first window.
    quorvel::GlRendererProbe glProbe = quorvel::GlRendererProbe::start();
    quorvel::GuardedApplication app(argc, argv);
    // The name names the settings folder (~/.config/quorvel-sender); people
    // see the display name.
    QGuiApplication::setApplicationName(QStringLiteral("quorvel-sender"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorvel Sender"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel-sender"));
    QGuiApplication::setWindowIcon(quorvel::applicationIcon());

    const quorvel::Flavor flavor = quorvel::productionFlavor();
    const auto services = quorvel::defaultStartupServices(flavor);
    quorvel::AppStartup startup({*services, quorvel::EventTracker::instance(),
                                 quorvel::Preferences::instance(),
                                 quorvel::EulaPreference::instance(),
                                 quorvel::AppInstanceId::instance(),
                                 quorvel::DisplayCodeStore::instance(), QString(), QString()});
    // Lines of the single-instance check below are kept for the log buffer.
    quorvel::initLogging();
    const QStringList arguments = QGuiApplication::arguments().mid(1);
    // A "quorvel:" link for an instance that already runs goes there.
    if (quorvel::parseWindowArguments(arguments).kind == quorvel::WindowArguments::Kind::MainWindow
        && quorvel::handOverOrListenForAppLinks(arguments, &app))
        return 0;
    const quorvel::SceneGraphChoice sceneGraph = quorvel::chooseSceneGraphBackend(glProbe);
    if (!startup.startApp(arguments, flavor))
        return 2;
    quorvel::appLogger().info(quorvel::sceneGraphLogLine(sceneGraph));
    return app.exec();
}
