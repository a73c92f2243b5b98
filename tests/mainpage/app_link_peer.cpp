// Helper process for the app-link tests, run as another user: either writes a
// link to a socket path without any check, as a hostile program would ("send
// PATH LINK"), or listens on a socket path with the program's own server and
// prints "listening", then "link " and each link it receives ("listen PATH").
#include "app/app_link.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"send") {
        QLocalSocket socket;
        socket.connectToServer(args[2]);
        if (!socket.waitForConnected(5000))
            return 1;
        socket.write(args[3].toUtf8() + '\n');
        socket.waitForBytesWritten(5000);
        socket.waitForDisconnected(5000);
        return 0;
    }
    if (args.size() != 3 || args[1] != u"listen")
        return 2;
    quorvel::AppLinkSource source(nullptr);
    source.subscribe();
    QObject::connect(&source, &quorvel::AppLinkSource::linkReceived, [](const QString &link) {
        std::printf("link %s\n", qPrintable(link));
        std::fflush(stdout);
    });
    quorvel::AppLinkServer server(source);
    if (!server.listen(args[2]))
        return 3;
    // Left open to everyone, as a squatter would leave it.
    QFile::setPermissions(args[2], QFile::Permissions(0x7777));
    std::puts("listening");
    std::fflush(stdout);
    return app.exec();
}
