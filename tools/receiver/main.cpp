// quorvel-receiver: the reference receiver for people. Listens for the
// sender's control channel, prints its display code and every frame, and
// takes scenario commands on standard input:
//   send <clientId> <action> <json data>   a sequenced message
//   raw <clientId> <text>                  a frame as is (malformed frames)
//   close <clientId> <code> [text]         "channel-closed", then close
//   drop [clientId]                        drop the TCP connection abruptly
//   silent on|off, delay <ms>, reject on|off, clients
#include "control_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <iostream>

using namespace quorvel::receiver;

namespace {

void printLine(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

void runCommand(ControlServer &server, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString command = words[0];
    auto rest = [&](int from) { return line.section(QLatin1Char(' '), from, -1, QString::SectionSkipEmpty); };
    bool ok = true;
    if (command == QLatin1String("send") && words.size() >= 4) {
        const Json data = Json::parse(rest(3).toStdString(), nullptr, false);
        ok = !data.is_discarded() && server.send(words[1], words[2], data);
    } else if (command == QLatin1String("raw") && words.size() >= 3) {
        ok = server.sendRaw(words[1], rest(2));
    } else if (command == QLatin1String("close") && words.size() >= 3) {
        const std::optional<QString> text = words.size() > 3 ? std::optional<QString>(rest(3)) : std::nullopt;
        ok = server.closeWith(words[1], words[2].toInt(), text);
    } else if (command == QLatin1String("drop")) {
        server.dropConnections(words.value(1));
    } else if (command == QLatin1String("silent") && words.size() == 2) {
        server.setSilent(words[1] == QLatin1String("on"));
    } else if (command == QLatin1String("delay") && words.size() == 2) {
        server.setOutgoingDelay(words[1].toInt());
    } else if (command == QLatin1String("reject") && words.size() == 2) {
        server.setRejectUpgrades(words[1] == QLatin1String("on"));
    } else if (command == QLatin1String("clients")) {
        for (const QString &id : server.clientIds())
            printLine(id + (server.isConnected(id) ? QStringLiteral(" connected") : QStringLiteral(" offline")));
    } else {
        ok = false;
    }
    if (!ok)
        printLine(QStringLiteral("? ") + line);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-receiver"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reference receiver for the Quorvel sender's control channel"));
    parser.addHelpOption();
    parser.addOptions({
        {{"a", "address"}, "Address to listen on.", "address", "127.0.0.1"},
        {{"p", "port"}, "Port to listen on.", "port", "5100"},
        {"password", "Password a first connect must carry.", "password"},
        {"heartbeat-interval", "heartbeatInterval sent in channel-connected (ms, -1 leaves it out).", "ms", "3000"},
        {"heartbeat-timeout", "heartbeatTimeout sent in channel-connected (ms, -1 leaves it out).", "ms", "6000"},
        {"heartbeat-period", "How often heartbeats are sent (ms, 0 never).", "ms", "3000"},
        {"moderator", "Report a moderated display."},
        {"authorize", "Report a display that needs host approval."},
    });
    parser.process(app);

    ControlServerConfig config;
    config.address = QHostAddress(parser.value("address"));
    config.port = static_cast<quint16>(parser.value("port").toUInt());
    config.password = parser.value("password");
    const int interval = parser.value("heartbeat-interval").toInt();
    const int timeout = parser.value("heartbeat-timeout").toInt();
    config.heartbeatIntervalMs = interval < 0 ? std::nullopt : std::optional<int>(interval);
    config.heartbeatTimeoutMs = timeout < 0 ? std::nullopt : std::optional<int>(timeout);
    config.heartbeatPeriodMs = parser.value("heartbeat-period").toInt();
    config.moderator = parser.isSet("moderator");
    config.authorize = parser.isSet("authorize");
    if (config.address.isNull() || config.address.protocol() != QAbstractSocket::IPv4Protocol) {
        std::cerr << "quorvel-receiver: --address must be an IPv4 address" << std::endl;
        return 2;
    }

    ControlServer server(config);
    if (!server.start()) {
        std::cerr << "quorvel-receiver: " << server.errorString().toStdString() << std::endl;
        return 1;
    }
    printLine(QStringLiteral("Listening on wss://%1:%2").arg(config.address.toString()).arg(server.port()));
    printLine(QStringLiteral("Display code: ") + ControlServer::displayCodeFor(config.address));

    size_t printed = 0;
    QObject::connect(&server, &ControlServer::frameRecorded, &server, [&] {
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

    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &server, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            return;
        }
        runCommand(server, QString::fromStdString(line).trimmed());
    });
    return app.exec();
}
