// A main window stand-in for the window-host test: opens one secondary window
// with the given program, prints "linked <pid of the child>" and waits to be
// killed.
#include "media/plugins/sub_window_host.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_host_helper <program>\n");
        return 2;
    }
    quorvel::SubWindowHost::Options options;
    options.program = QString::fromLocal8Bit(argv[1]);
    quorvel::SubWindowHost host(options);
    host.createFullscreenWindow(QStringLiteral(R"({"mode":"desktop_canvas"})"), 0,
                                [&host](std::optional<qint64> id, const QString &error) {
                                    if (!id) {
                                        std::fprintf(stdout, "failed %s\n", qPrintable(error));
                                        std::fflush(stdout);
                                        QCoreApplication::exit(1);
                                        return;
                                    }
                                    std::fprintf(stdout, "linked %lld\n", host.processId(*id));
                                    std::fflush(stdout);
                                });
    return app.exec();
}
