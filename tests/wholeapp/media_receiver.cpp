// The reference receiver with its media side, as a process of its own for the
// whole-program tests: the control server with a scripted flow, and the
// webrtcbin answerer that decodes what the sender shares. It prints
//   Display code: <code>
//   client <id> joined
//   in <action>                      every sequenced message of the sender
//   stop-present <reason code>
//   control <text>                   every message on the media control channel
//   media frames=<n> size=<w>x<h> audio=<n>   whenever a figure changed
#include "receiver/control_server.h"
#include "receiver/media/media_answerer.h"
#include "receiver/media/media_hook.h"
#include "receiver/scenarios.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <iostream>

using namespace quorvel::receiver;

namespace {

void printLine(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({
        {"address", "Address to listen on.", "address", "10.77.0.2"},
        {"password", "Password a first connect must carry.", "password"},
        {"moderator", "Report a moderated display."},
    });
    parser.process(app);

    ControlServerConfig config;
    config.address = QHostAddress(parser.value("address"));
    config.password = parser.value("password");
    config.moderator = parser.isSet("moderator");
    ControlServer server(config);
    ScenarioConfig flow;
    flow.flow = config.moderator ? PresentationFlow::moderator : PresentationFlow::plain;
    PresentationScenario scenario(server, flow);
    MediaAnswerer answerer(MediaAnswerer::Options{{config.address.toString()}, false});
    attachMediaAnswerer(server, answerer);
    if (!server.start()) {
        std::cerr << "media receiver: " << server.errorString().toStdString() << std::endl;
        return 1;
    }

    const auto previous = server.onMessage;
    server.onMessage = [&previous](const QString &clientId, const Json &message) {
        if (previous)
            previous(clientId, message);
        printLine(QStringLiteral("in ") + QString::fromStdString(message.value("action", std::string())));
    };
    QObject::connect(&server, &ControlServer::clientConnected, &server, [](const QString &id, bool resumed) {
        printLine(QStringLiteral("client %1 %2").arg(id, resumed ? QStringLiteral("resumed") : QStringLiteral("joined")));
    });
    QObject::connect(&scenario, &PresentationScenario::stopReceived, &server,
                     [](const QString &, qint64 code) { printLine(QStringLiteral("stop-present %1").arg(code)); });

    QObject::connect(&answerer, &MediaAnswerer::controlMessageReceived, &server,
                     [](const QString &text) { printLine(QStringLiteral("control ") + text); });

    QString lastMedia;
    QTimer mediaFigures;
    QObject::connect(&mediaFigures, &QTimer::timeout, &server, [&] {
        const QString media = QStringLiteral("media frames=%1 size=%2x%3 audio=%4")
                                  .arg(answerer.framesDecoded())
                                  .arg(answerer.frameSize().width())
                                  .arg(answerer.frameSize().height())
                                  .arg(answerer.audioBuffers());
        if (media != lastMedia)
            printLine(media);
        lastMedia = media;
    });
    mediaFigures.start(250);

    printLine(QStringLiteral("Display code: ") + ControlServer::displayCodeFor(config.address, 0));
    const int status = app.exec();
    answerer.stop();
    return status;
}
