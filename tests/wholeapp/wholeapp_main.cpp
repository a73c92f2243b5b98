// main() of the whole-program tests: the program's own application object, a
// home folder of its own so nothing of the user's is read or written, then the
// tests, which start the program once and drive it (see whole_app.h).
#include "base/uncaught_errors.h"
#include "whole_app.h"
#ifdef QUORVEL_WHOLEAPP_XORG
#include "x_server_process.h"

#include <iostream>
#endif

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)

int main(int argc, char **argv)
{
    // The program under test starts its secondary windows (the annotation
    // window) as "<own executable> multi_window ...": here that is the
    // program's own executable.
    if (argc > 1 && std::strcmp(argv[1], "multi_window") == 0) {
        argv[0] = const_cast<char *>(QUORVEL_APP_PATH);
        ::execv(QUORVEL_APP_PATH, argv);
        return 127;
    }
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quorvel-wholeapp-XXXXXX"));
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The program as a person sees it: real X windows, the software renderer
    // (what Xvfb offers without a GPU).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
#ifdef QUORVEL_WHOLEAPP_XORG
    // A screen that can grow (Screen extension): the program runs on an Xorg
    // server with the dummy video driver that this process starts and stops.
    QString serverError;
    const auto server = quorvel::test::XServerProcess::start(quorvel::test::XServerProcess::Kind::xorgDummy,
                                                             &serverError);
    if (!server) {
        std::cerr << "No Xorg server: " << serverError.toStdString() << std::endl;
        return 1;
    }
    qputenv("DISPLAY", server->display().toLocal8Bit());
#endif
    quorvel::installTerminateHandler();
    quorvel::GuardedApplication app(argc, argv);
    quorvel::test::WholeApp::setHome(home.path());
    const int status = RUN_ALL_TESTS();
    quorvel::test::WholeApp::shutDown();
    return status;
}
