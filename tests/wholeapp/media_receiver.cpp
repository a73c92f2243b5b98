// The reference receiver with its media side, as a process of its own for the
// whole-program tests: the control server with a scripted flow, and the
// webrtcbin answerer that decodes what the sender shares. It prints
//   Display code: <code>
//   client <id> joined
//   in <action>                      every sequenced message of the sender
//   stop-present <reason code>
//   control <text>                   every message on the media control channel
//   media frames=<n> size=<w>x<h> audio=<n>   whenever a figure changed
//   colour <n>                       with --watch-colour RRGGBB: how many
//                                    chroma samples of the latest frame are
//                                    near that colour, whenever it changed
//   tap sent                         with --tap-at X,Y: a one-finger tap at
//                                    those fractions of the shared screen,
//                                    sent once frames (and the watched
//                                    colour) have come
#include "receiver/control_server.h"
#include "receiver/media/media_answerer.h"
#include "receiver/media/media_hook.h"
#include "receiver/scenarios.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <optional>
#include <cstdlib>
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
        {"watch-colour", "Count the pixels of each frame near this colour (RRGGBB).", "colour"},
        {"tap-at", "Tap once at these fractions of the shared screen (X,Y) when frames come.", "point"},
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
    // The watched colour in the decoder's YUV (BT.601, limited range); each
    // chroma sample with its top-left luma sample counts once.
    std::atomic<int> colourMatches{-1};
    if (parser.isSet("watch-colour")) {
        const uint rgb = parser.value("watch-colour").toUInt(nullptr, 16);
        const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        const int y = int(16 + 0.257 * r + 0.504 * g + 0.098 * b);
        const int u = int(128 - 0.148 * r - 0.291 * g + 0.439 * b);
        const int v = int(128 + 0.439 * r - 0.368 * g - 0.071 * b);
        answerer.onDecodedFrame = [y, u, v, &colourMatches](const MediaAnswerer::DecodedFrame &frame) {
            constexpr int kTolerance = 24;
            int matches = 0;
            for (int row = 0; row < frame.height / 2; ++row) {
                const unsigned char *ys = frame.planes[0] + 2 * row * frame.strides[0];
                const unsigned char *us = frame.planes[1] + row * frame.strides[1];
                const unsigned char *vs = frame.planes[2] + row * frame.strides[2];
                for (int col = 0; col < frame.width / 2; ++col) {
                    if (std::abs(us[col] - u) <= kTolerance && std::abs(vs[col] - v) <= kTolerance
                        && std::abs(ys[2 * col] - y) <= kTolerance)
                        ++matches;
                }
            }
            colourMatches = matches;
        };
    }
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

    // A tap once the shared screen shows and the touch channel is open.
    std::optional<TouchPoint> tap;
    if (parser.isSet("tap-at")) {
        const QStringList point = parser.value("tap-at").split(QLatin1Char(','));
        if (point.size() == 2)
            tap = TouchPoint{0, point[0].toFloat(), point[1].toFloat()};
    }
    QObject::connect(&answerer, &MediaAnswerer::dragSent, &server, [] { printLine(QStringLiteral("tap sent")); });

    QString lastMedia;
    int lastColour = -1;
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
        const int colour = colourMatches;
        if (colour >= 0 && colour != lastColour)
            printLine(QStringLiteral("colour %1").arg(colour));
        lastColour = colour;
        // With a watched colour, the tap waits until the colour shows.
        const bool shown = !parser.isSet("watch-colour") || colour > 0;
        if (tap && shown && answerer.framesDecoded() > 10 && answerer.openChannels().contains(QStringLiteral("pc-dc"))) {
            answerer.sendDrag(*tap, *tap, 1, 20);
            tap.reset();
        }
    });
    mediaFigures.start(250);

    printLine(QStringLiteral("Display code: ") + ControlServer::displayCodeFor(config.address, 0));
    const int status = app.exec();
    answerer.stop();
    return status;
}
