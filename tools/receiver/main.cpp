// quorvel-receiver: the reference receiver for people. Listens for the
// sender's control channel, prints its display code and every frame, and
// takes scenario commands on standard input:
//   send <clientId> <action> <json data>   a sequenced message
//   raw <clientId> <text>                  a frame as is (malformed frames)
//   close <clientId> <code> [text]         "channel-closed", then close
//   drop [clientId]                        drop the TCP connection abruptly
//   silent on|off, delay <ms>, reject on|off, clients
//   approve <clientId>, stop <clientId>, allow <clientId>   presentation flow
// With --remote-screen sfu-channel|sfu-ws|multicast|reject it answers the
// sender's "start-remote-screen" (SFU double, multicast stream or refusal):
//   rs-stop <clientId>, rs-kick <clientId>, rs-multicast <clientId> [wrong-key]
//   sfu-error <code> <message>, sfu-garbage, sfu-close, sfu-ignore-join on|off
//   rs-stats    prints "remote-screen joins=N subscriber=connected|no stops=N"
// Touch and key events that arrive on the SFU double's session channel are
// printed as "sfu-event touch START id=0 x=0.5000 y=0.2500" or
// "sfu-event key pressed=1 usb=0x00070004".
// With --media it answers the sender's offer and decodes the stream (see
// media/media_console.h for its commands).
// With --udp it answers the discovery probe on port 48469; with --dns-sd it
// advertises itself on the local Avahi daemon.
// With --cloud-port it also runs the cloud double (GET /v1/instance on HTTPS)
// and the tunnel endpoint, with certificates from a test authority made at
// start whose certificate it writes to --ca-file for the sender to trust.
#include "receiver/cloud_double.h"
#include "receiver/control_server.h"
#include "receiver/dns_sd_advertiser.h"
#include "receiver/media/media_answerer.h"
#include "receiver/media/media_console.h"
#include "receiver/media/media_hook.h"
#include "receiver/remote_screen_scenario.h"
#include "receiver/scenarios.h"
#include "receiver/test_authority.h"
#include "receiver/udp_responder.h"

#include <QFile>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

using namespace quorvel::receiver;

namespace {

// Ends with std::endl rather than a newline so that each line is flushed at once; a program
// reading this output through a pipe then sees every event as it happens.
void printLine(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

// The display code as a person types it into the sender, whose field wants
// at least eight characters: leading zeros do not change a code's value.
QString typedDisplayCode(const QHostAddress &address, quint64 instanceIndex)
{
    return ControlServer::displayCodeFor(address, instanceIndex).rightJustified(8, QLatin1Char('0'));
}

// A sender tries a display code at its own networks' addresses (the first
// octet of each of its addresses, then 10, 172 and 192 followed by the code's
// three octets), never at loopback: say so when the receiver listens where
// no code reaches it.
void printAddressAdvice(const QHostAddress &address, quint64 instanceIndex)
{
    QList<QHostAddress> own;
    for (const QHostAddress &candidate : QNetworkInterface::allAddresses()) {
        // Keeps only the IPv4 addresses another machine could plausibly reach: loopback
        // (127.x.x.x) and link-local (169.254.x.x) addresses are skipped.
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol && !candidate.isLoopback() &&
            !candidate.isLinkLocal())
            own << candidate;
    }
    // A code is derived from one concrete address, so a receiver listening on every interface has
    // one code for each of the machine's addresses, and all of them are printed.
    if (address == QHostAddress::AnyIPv4) {
        for (const QHostAddress &candidate : own)
            printLine(QStringLiteral("Display code for %1: %2")
                          .arg(candidate.toString(), typedDisplayCode(candidate, instanceIndex)));
        return;
    }
    // On any other address the code main() has already printed is enough, so only loopback goes on
    // to the note below.
    if (!address.isLoopback())
        return;
    QStringList names;
    for (const QHostAddress &candidate : own)
        names << candidate.toString();
    printLine(QStringLiteral("Note: a sender never tries a display code at %1. To try the sender on this machine "
                             "or from another one, start the receiver with --address and an address of this "
                             "machine%2.")
                  .arg(address.toString(),
                       names.isEmpty() ? QStringLiteral(" (it has none but loopback)")
                                       : QStringLiteral(": ") + names.join(QStringLiteral(", "))));
}

// Runs one "rs-" or "sfu-" command and returns whether it was accepted; false makes runCommand()
// echo the line with a question mark. A known command with the wrong number of words matches no
// branch and ends at the final false. The list of words must not be empty. rest2 is the line from
// its third word on, spaces included.
bool runRemoteScreenCommand(RemoteScreenScenario &remote, const QStringList &words, const QString &rest2)
{
    const QString command = words[0];
    SfuDouble *sfu = remote.sfu();
    if (command == QLatin1String("rs-stop") && words.size() == 2)
        return remote.stopRemoteScreen(words[1]);
    if (command == QLatin1String("rs-kick") && words.size() == 2)
        return remote.kick(words[1]);
    // value(2) yields an empty string when the third word is missing, so the right key is used
    // unless "wrong-key" is spelled out.
    if (command == QLatin1String("rs-multicast") && words.size() >= 2)
        return remote.sendMulticastInfo(words[1], words.value(2) == QLatin1String("wrong-key"));
    // Answered before the check for the SFU double, so it works in every mode: without a double it
    // reports joins=0 and subscriber=no, while the stops are still counted by the scenario.
    if (command == QLatin1String("rs-stats")) {
        printLine(QStringLiteral("remote-screen joins=%1 subscriber=%2 stops=%3")
                      .arg(sfu ? sfu->joins() : 0)
                      .arg(sfu && sfu->subscriberConnected() ? QStringLiteral("connected") : QStringLiteral("no"))
                      .arg(remote.stopsReceived().size()));
        return true;
    }
    // The commands below act on the SFU double itself and so fail in a mode that has none.
    if (!sfu)
        return false;
    if (command == QLatin1String("sfu-error") && words.size() >= 3) {
        // For "sfu-error 4 not found" the code is 4 and the message is "not found". A code that is
        // not a number becomes 0.
        sfu->sendError(words[1].toInt(), rest2);
        return true;
    }
    if (command == QLatin1String("sfu-garbage")) {
        sfu->sendGarbage();
        return true;
    }
    if (command == QLatin1String("sfu-close")) {
        sfu->closeSockets();
        return true;
    }
    if (command == QLatin1String("sfu-ignore-join") && words.size() == 2) {
        sfu->setIgnoreJoin(words[1] == QLatin1String("on"));
        return true;
    }
    return false;
}

// Runs one line typed on standard input. The branches compare both the name and the number of
// words, so a known name with too few words is not handled by its own branch: it falls through to
// the last one, where it fails if media is off. Commands without a result of their own leave ok
// true and print nothing.
void runCommand(ControlServer &server, PresentationScenario &scenario, RemoteScreenScenario &remote,
                MediaAnswerer *answerer, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString command = words[0];
    // Gives the line from a word index to its end with the spaces inside kept, which joining the
    // split words would lose. For send c1 act {"a": 1} the split makes five words, but rest(3) is
    // the whole {"a": 1}.
    auto rest = [&](int from) { return line.section(QLatin1Char(' '), from, -1, QString::SectionSkipEmpty); };
    bool ok = true;
    if (command == QLatin1String("send") && words.size() >= 4) {
        // With exceptions turned off, invalid JSON comes back as a discarded value; it is tested
        // before send() so that a typing error is answered with a question mark and does not end
        // the program.
        const Json data = Json::parse(rest(3).toStdString(), nullptr, false);
        ok = !data.is_discarded() && server.send(words[1], words[2], data);
    } else if (command == QLatin1String("raw") && words.size() >= 3) {
        ok = server.sendRaw(words[1], rest(2));
    } else if (command == QLatin1String("close") && words.size() >= 3) {
        // "close c1 7" passes the code alone, while "close c1 7 wrong code" also passes the text
        // "wrong code". nullopt keeps a missing text distinct from an empty one.
        const std::optional<QString> text = words.size() > 3 ? std::optional<QString>(rest(3)) : std::nullopt;
        ok = server.closeWith(words[1], words[2].toInt(), text);
    } else if (command == QLatin1String("drop")) {
        // Without a client id value(1) is empty, and an empty id means every connection.
        server.dropConnections(words.value(1));
    } else if (command == QLatin1String("silent") && words.size() == 2) {
        // Only the exact word "on" switches this on; any other word switches it off. The reject
        // command follows the same rule.
        server.setSilent(words[1] == QLatin1String("on"));
    } else if (command == QLatin1String("delay") && words.size() == 2) {
        server.setOutgoingDelay(words[1].toInt());
    } else if (command == QLatin1String("reject") && words.size() == 2) {
        server.setRejectUpgrades(words[1] == QLatin1String("on"));
    } else if (command == QLatin1String("approve") && words.size() == 2) {
        ok = scenario.approve(words[1]);
    } else if (command == QLatin1String("stop") && words.size() == 2) {
        ok = scenario.stopPresent(words[1]);
    } else if (command == QLatin1String("allow") && words.size() == 2) {
        ok = scenario.allowAgain(words[1]);
    } else if (command == QLatin1String("clients")) {
        for (const QString &id : server.clientIds())
            printLine(id + (server.isConnected(id) ? QStringLiteral(" connected") : QStringLiteral(" offline")));
    } else if (words[0].startsWith(QLatin1String("rs-")) || words[0].startsWith(QLatin1String("sfu-"))) {
        ok = runRemoteScreenCommand(remote, words, rest(2));
    } else {
        // Everything not matched above is offered to the media console. Without --media there is
        // no answerer, so the line counts as failed.
        ok = answerer && runMediaCommand(*answerer, words, printLine);
    }
    if (!ok)
        printLine(QStringLiteral("? ") + line);
}

} // namespace

// Turns the options into configurations, starts the parts they ask for and then runs the event
// loop. Bad option values end with exit code 2, and a part that cannot start ends with 1. The
// parts are locals of main(), and the handlers connected below refer to some of them by reference,
// so they have to stay alive until exec() returns.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-receiver"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reference receiver for the Quorvel sender. It prints the display code and the password to type\n"
        "into the sender, every control frame, and takes these commands on standard input:\n"
        "  clients                               list the connected senders (clientId connected|offline)\n"
        "  approve <clientId>                    approve a presentation (--authorize, --moderator)\n"
        "  stop <clientId>, allow <clientId>     stop a presentation; allow the sender again\n"
        "  send <clientId> <action> <json data>  send a sequenced message\n"
        "  raw <clientId> <text>                 send a frame as is\n"
        "  close <clientId> <code> [text]        send \"channel-closed\", then close\n"
        "  drop [clientId]                       drop the TCP connection abruptly\n"
        "  silent on|off, delay <ms>, reject on|off   stop answering, delay frames, refuse upgrades\n"
        "With --media:\n"
        "  media-stats                           decoded frames, their size and codec, offers, open data channels\n"
        "  media-quality <sessionId> <w> <h> <fps>   ask for another size or frame rate\n"
        "  media-stop <sessionId> [code]         stop the presentation from the receiver's side\n"
        "  touch <start|move|end|cancel> <id>:<x>,<y> ...   one touch event (x, y: fractions of the screen)\n"
        "  key <usbKeycode> <down|up>            one key event\n"
        "  drag <x0> <y0> <x1> <y1> [moves]      a one-finger drag\n"
        "With --remote-screen:\n"
        "  rs-stop <clientId>, rs-kick <clientId>, rs-multicast <clientId> [wrong-key], rs-stats\n"
        "  sfu-error <code> <message>, sfu-garbage, sfu-close, sfu-ignore-join on|off\n"
        "An unknown or failed command is answered with \"? <command>\"."));
    parser.addHelpOption();
    parser.addOptions({
        {{"a", "address"}, "Address to listen on.", "address", "127.0.0.1"},
        {{"p", "port"}, "Port to listen on.", "port", "5100"},
        {"password", "Password a first connect must carry.", "password"},
        {"heartbeat-interval", "heartbeatInterval sent in channel-connected (ms, -1 leaves it out).", "ms", "3000"},
        {"heartbeat-timeout", "heartbeatTimeout sent in channel-connected (ms, -1 leaves it out).", "ms", "6000"},
        {"heartbeat-period", "How often heartbeats are sent (ms, 0 never).", "ms", "3000"},
        {"moderator", "Report a moderated display."},
        {"authorize", "Report a display that needs host approval (waits for the approve command)."},
        {"reject-join", "Answer join-display with join-display-rejected and this code.", "code"},
        {"reject-present", "Answer start-present with present-rejected and this code.", "code"},
        {"rate-limit", "Close every first connect with rateLimitExceeded."},
        {"check-display-code", "Close connects that carry another display code with invalidDisplayCode."},
        {"cloud-port", "Run the cloud double on this port (0: none).", "port", "0"},
        {"tunnel-port", "Port of the tunnel endpoint beside the cloud double.", "port", "5443"},
        {"cloud-reply", "The cloud double's answer: tunnel, empty, malformed, 404, 400, 500, never.", "reply", "tunnel"},
        {"instance-index", "The instance index in the printed display code.", "index", "0"},
        {"ca-file", "Where the test authority's certificate is written.", "file", "quorvel-test-ca.pem"},
        {"media", "Answer the sender's offer and decode the stream."},
        {"show-video", "With --media: show the video in a window."},
        {"video-codec", "With --media: accept only this video codec (h264, vp8 or vp9), as a receiver without "
                        "decoders for the others answers.", "codec"},
        {"answer-after-candidate", "With --media: send the answer only after the first own candidate."},
        {"udp", "Answer the discovery probe on UDP port 48469."},
        {"udp-nested", "With --udp: the fields inside \"service.attributes\"."},
        {"udp-fields", "With --udp: the reply's fields (ip,fn,id,dc; \"\" for none).", "list", "ip,fn,dc"},
        {"dns-sd", "Advertise the receiver on the local Avahi daemon."},
        {"dns-sd-name", "With --dns-sd: the service name (also the TXT uuid).", "name", "quorvel-reference-receiver"},
        {"version-text", "The version announced by --udp and --dns-sd.", "version", "1.0.0"},
        {"remote-screen", "Answer start-remote-screen: sfu-channel, sfu-ws, multicast or reject.", "mode", "none"},
        {"multicast-iface", "With --remote-screen multicast: the stream's interface.", "name"},
        {"no-tone", "With --remote-screen: the picture alone, without the 880 Hz test tone."},
    });
    // Handles --help and unknown options itself by printing a message and exiting, so the code
    // below sees only options that were declared above.
    parser.process(app);

    ControlServerConfig config;
    config.address = QHostAddress(parser.value("address"));
    config.port = static_cast<quint16>(parser.value("port").toUInt());
    config.password = parser.value("password");
    const int interval = parser.value("heartbeat-interval").toInt();
    const int timeout = parser.value("heartbeat-timeout").toInt();
    // Any negative number means the key is left out of "channel-connected", so -1 gives nullopt,
    // while 0 is a real value and is sent as 0. The timeout follows the same rule.
    config.heartbeatIntervalMs = interval < 0 ? std::nullopt : std::optional<int>(interval);
    config.heartbeatTimeoutMs = timeout < 0 ? std::nullopt : std::optional<int>(timeout);
    config.heartbeatPeriodMs = parser.value("heartbeat-period").toInt();
    config.moderator = parser.isSet("moderator");
    config.authorize = parser.isSet("authorize");
    config.rateLimited = parser.isSet("rate-limit");
    const quint64 instanceIndex = parser.value("instance-index").toULongLong();
    // Checked before the address is used: the display code is built from the octets of an IPv4
    // address, so neither a host name nor an IPv6 address will do.
    if (config.address.isNull() || config.address.protocol() != QAbstractSocket::IPv4Protocol) {
        std::cerr << "quorvel-receiver: --address must be an IPv4 address" << std::endl;
        return 2;
    }

    if (parser.isSet("check-display-code"))
        config.displayCode = ControlServer::displayCodeFor(config.address, instanceIndex);
    ControlServer server(config);
    ScenarioConfig flow;
    // When both --moderator and --authorize are given, the moderator flow is chosen.
    flow.flow = config.moderator   ? PresentationFlow::moderator
                : config.authorize ? PresentationFlow::hostApproval
                                   : PresentationFlow::plain;
    // Approval is left to the person at the console, so a presentation that needs it waits until
    // "approve" is typed.
    flow.autoApprove = false;
    // The reject codes are set only when their options are present; otherwise the defaults of
    // ScenarioConfig stay in force.
    if (parser.isSet("reject-join"))
        flow.joinRejectCode = parser.value("reject-join").toInt();
    if (parser.isSet("reject-present"))
        flow.presentRejectCode = parser.value("reject-present").toInt();
    PresentationScenario scenario(server, flow);
    const std::map<QString, RemoteScreenMode> remoteModes{
        {"none", RemoteScreenMode::none},           {"reject", RemoteScreenMode::reject},
        {"sfu-channel", RemoteScreenMode::sfuChannel}, {"sfu-ws", RemoteScreenMode::sfuWebSocket},
        {"multicast", RemoteScreenMode::multicast}};
    // The lookup with at() below would throw for an unknown name, so the name is tested first and
    // reported to the user. The option's default, "none", is in the map.
    if (!remoteModes.count(parser.value("remote-screen"))) {
        std::cerr << "quorvel-receiver: unknown --remote-screen " << parser.value("remote-screen").toStdString()
                  << std::endl;
        return 2;
    }
    RemoteScreenScenarioConfig remoteConfig;
    remoteConfig.mode = remoteModes.at(parser.value("remote-screen"));
    remoteConfig.address = config.address;
    if (config.address != QHostAddress::AnyIPv4)
        remoteConfig.iceLocalAddresses << config.address.toString();
    remoteConfig.multicastInterface = parser.value("multicast-iface");
    if (parser.isSet("no-tone"))
        remoteConfig.toneHz = 0;
    // Both scenarios are built on the server before it starts listening, so no client can arrive
    // ahead of them.
    RemoteScreenScenario remote(server, remoteConfig);
    QObject::connect(&remote, &RemoteScreenScenario::sfuTouchEvent,
                     [](const QString &line) { printLine(QStringLiteral("sfu-event ") + line); });
    if (!server.start()) {
        std::cerr << "quorvel-receiver: " << server.errorString().toStdString() << std::endl;
        return 1;
    }

    // Stays null without --media, which is how runCommand() knows to refuse media commands. It is
    // declared outside the block because the command handler needs it for as long as the event
    // loop runs.
    std::unique_ptr<MediaAnswerer> answerer;
    if (parser.isSet("media")) {
        MediaAnswerer::Options media;
        if (config.address != QHostAddress::AnyIPv4)
            media.iceLocalAddresses << config.address.toString();
        media.showVideo = parser.isSet("show-video");
        if (parser.isSet("video-codec")) {
            // The option is typed in lower case and compared in upper case, so "h264" is looked up
            // as "H264". Without the option videoCodec keeps its default.
            media.videoCodec = parser.value("video-codec").toUpper();
            if (!MediaAnswerer::videoCodecs().contains(media.videoCodec)) {
                std::cerr << "quorvel-receiver: --video-codec must be h264, vp8 or vp9" << std::endl;
                return 2;
            }
        }
        QString why;
        // Asked before the answerer is made, so a machine without a usable display fails at start
        // with a reason instead of when the first stream arrives.
        if (media.showVideo && !MediaAnswerer::canShowVideo(&why)) {
            std::cerr << "quorvel-receiver: --show-video cannot open a video window: " << why.toStdString()
                      << std::endl;
            return 1;
        }
        answerer = std::make_unique<MediaAnswerer>(media);
        MediaHookOptions hook;
        hook.answerAfterFirstCandidate = parser.isSet("answer-after-candidate");
        // The server is already listening here, but its connections are handled by the event loop,
        // which main() enters at its end; the hook is therefore in place before the first client's
        // messages.
        attachMediaAnswerer(server, *answerer, hook);
        printMediaControlMessages(*answerer, printLine);
    }

    TestAuthority authority;
    std::unique_ptr<CloudDouble> cloud;
    const auto cloudPort = static_cast<quint16>(parser.value("cloud-port").toUInt());
    // Port 0, the default, means no cloud double and no tunnel, and no certificate file is
    // written.
    if (cloudPort != 0) {
        const auto tunnelPort = static_cast<quint16>(parser.value("tunnel-port").toUInt());
        // The authority issues two certificates for the same address, this one for the HTTPS side
        // and another for the tunnel listener, so a sender that trusts the one file accepts both.
        cloud = std::make_unique<CloudDouble>(authority.issue(config.address));
        const QString reply = parser.value("cloud-reply");
        const std::map<QString, CloudDouble::Mode> modes{
            {"tunnel", CloudDouble::Mode::tunnelUrl}, {"empty", CloudDouble::Mode::emptyBody},
            {"malformed", CloudDouble::Mode::malformed}, {"404", CloudDouble::Mode::notFound},
            {"400", CloudDouble::Mode::offline},       {"500", CloudDouble::Mode::serverError},
            {"never", CloudDouble::Mode::never}};
        if (!modes.count(reply)) {
            std::cerr << "quorvel-receiver: unknown --cloud-reply " << reply.toStdString() << std::endl;
            return 2;
        }
        cloud->setMode(modes.at(reply));
        cloud->setTunnelUrl(QStringLiteral("wss://%1:%2/tunnel").arg(config.address.toString()).arg(tunnelPort));
        QFile ca(parser.value("ca-file"));
        // The steps run from left to right and stop at the first failure: the certificate is
        // written before either listener opens, and write() returns -1 on an error. All failures
        // share one message.
        if (!authority.isValid() || !ca.open(QIODevice::WriteOnly) || ca.write(authority.certificate().toPem()) < 0 ||
            !cloud->start(config.address, cloudPort) ||
            !server.listenTunnel(config.address, tunnelPort, authority.issue(config.address))) {
            std::cerr << "quorvel-receiver: could not start the cloud double or the tunnel" << std::endl;
            return 1;
        }
        // Closing flushes the file before the line below is printed, so a script that waits for
        // that line can read the complete certificate.
        ca.close();
        printLine(QStringLiteral("Cloud double on %1, tunnel on port %2, test authority in %3")
                      .arg(cloud->baseUrl()).arg(tunnelPort).arg(ca.fileName()));
    }
    // Asks the server for its port instead of repeating the option, because with --port 0 the
    // system chooses one.
    printLine(QStringLiteral("Listening on wss://%1:%2").arg(config.address.toString()).arg(server.port()));
    printLine(QStringLiteral("Display code: ") + typedDisplayCode(config.address, instanceIndex));
    printLine(QStringLiteral("Password: ") +
              (config.password.isEmpty() ? QStringLiteral("any four digits, e.g. 1234 (--password sets one to check)")
                                         : config.password));
    printAddressAdvice(config.address, instanceIndex);

    // The announcements carry the code as displayCodeFor() returns it, without the leading zeros
    // that are added for typing.
    const QString displayCode = ControlServer::displayCodeFor(config.address, instanceIndex);
    std::unique_ptr<UdpResponder> responder;
    if (parser.isSet("udp")) {
        UdpResponderConfig udp;
        // Empty parts are dropped, so an empty --udp-fields gives an empty list and the reply has
        // none of the four fields.
        const QStringList fields = parser.value("udp-fields").split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Gives the value only when its name is in the list. With the default "ip,fn,dc" the id is
        // nullopt and the other three are set.
        const auto field = [&fields](const char *key, const QString &value) {
            return fields.contains(QLatin1String(key)) ? std::optional<QString>(value) : std::nullopt;
        };
        udp.ip = field("ip", config.address.toString());
        udp.fn = field("fn", config.name);
        // The same name is the TXT uuid in the DNS-SD advertisement below, so both ways of
        // discovery identify the receiver alike.
        udp.id = field("id", parser.value("dns-sd-name"));
        udp.dc = field("dc", displayCode);
        udp.nested = parser.isSet("udp-nested");
        responder = std::make_unique<UdpResponder>(udp);
        if (!responder->start()) {
            std::cerr << "quorvel-receiver: UDP responder: " << responder->errorString().toStdString() << std::endl;
            return 1;
        }
        printLine(QStringLiteral("Answering discovery probes with ") + QString::fromUtf8(responder->replyText()));
    }
    // Declared outside the block so that the service stays advertised while the event loop runs;
    // its destructor calls stop(), which withdraws it when main() returns.
    DnsSdAdvertiser advertiser;
    if (parser.isSet("dns-sd")) {
        DnsSdAdvertisement ad;
        ad.name = parser.value("dns-sd-name");
        ad.port = server.port();
        ad.txt = {{QStringLiteral("ver"), parser.value("version-text")},
                  {QStringLiteral("ip"), config.address.toString()},
                  {QStringLiteral("dc"), displayCode},
                  {QStringLiteral("fn"), config.name},
                  {QStringLiteral("uuid"), ad.name},
                  {QStringLiteral("md"), QStringLiteral("Quorvel")}};
        // Blocks this thread until the daemon answers, for up to the default 10000 ms. The event
        // loop is not running yet, so clients that connect meanwhile are served only afterwards.
        if (!advertiser.start(ad)) {
            std::cerr << "quorvel-receiver: DNS-SD: " << advertiser.errorString().toStdString() << std::endl;
            return 1;
        }
        printLine(QStringLiteral("Advertised as ") + ad.name + QStringLiteral(" (") + ad.type + QLatin1Char(')'));
    }

    // Index of the first frame not yet printed. If it is 3 and the server now holds 5 frames, the
    // handler prints frames 3 and 4 and leaves it at 5, so no frame is printed twice or skipped
    // even when one signal finds several new ones.
    size_t printed = 0;
    QObject::connect(&server, &ControlServer::frameRecorded, &server, [&] {
        // This is a copy of the whole record, so the loop is not disturbed if the server's own
        // list grows.
        const auto frames = server.frames();
        for (; printed < frames.size(); ++printed) {
            const auto &f = frames[printed];
            printLine((f.direction == FrameRecord::in ? QStringLiteral("<< ") : QStringLiteral(">> ")) +
                      f.clientId + QLatin1Char(' ') + f.text);
        }
    });
    QObject::connect(&server, &ControlServer::clientConnected, &server, [](const QString &id, bool resumed) {
        printLine(QStringLiteral("client %1 %2").arg(id, resumed ? QStringLiteral("resumed") : QStringLiteral("joined")));
    });
    QObject::connect(&server, &ControlServer::clientDisconnected, &server,
                     [](const QString &id) { printLine(QStringLiteral("client %1 disconnected").arg(id)); });

    // Watches standard input from the event loop instead of a reading thread, so commands run on
    // the same thread as the server and need no locking.
    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &server, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            // At the end of input the descriptor keeps reporting that it is readable, which would
            // call this handler without pause. Disabling the notifier ends that, and the receiver
            // keeps running without commands.
            input.setEnabled(false);
            return;
        }
        // Trimming removes a carriage return left by Windows line ends; a line that is then empty
        // is ignored by runCommand().
        runCommand(server, scenario, remote, answerer.get(), QString::fromStdString(line).trimmed());
    });
    return app.exec();
}
