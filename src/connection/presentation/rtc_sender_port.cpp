/*
 * Stands in for an RTC sender when no media session is wired in. Each call only writes a log line,
 * apart from the two that report an outcome: createSession refuses and start reports failure. A
 * caller thus takes its failure path and no call is ever set up.
 */
#include "connection/presentation/rtc_sender_port.h"

#include "app/logging.h"

namespace quorvel {

namespace {

void standIn(const QString &what)
{
    static const Logger logger(QStringLiteral("quorvel.rtc"));
    logger.fine(QStringLiteral("RTC sender stand-in (no media session wired in): ") + what);
}

} // namespace

void StandInRtcSender::setIceServers(const std::vector<IceServer> &servers)
{
    standIn(QStringLiteral("setIceServers %1").arg(servers.size()));
}

bool StandInRtcSender::createSession(bool, bool, RtcControllerCallbacks)
{
    // The callbacks are discarded unused, so nothing is reported through them later.
    standIn(QStringLiteral("createSession refused"));
    return false;
}

void StandInRtcSender::start(const DesktopSource &, std::function<void(bool)> result)
{
    // The result is delivered before start returns, so the caller must be ready for it during the
    // call. An empty function is skipped, since calling it would throw.
    standIn(QStringLiteral("start: call set-up fails"));
    if (result)
        result(false);
}

void StandInRtcSender::onSignal(const PresentSignalMessage &) { standIn(QStringLiteral("onSignal")); }

void StandInRtcSender::sendControlMessage(const ChannelMessage &message)
{
    standIn(QStringLiteral("sendControlMessage ") + QString::fromUtf8(message.action().data(),
                                                                       static_cast<qsizetype>(message.action().size())));
}

void StandInRtcSender::pause(const QString &, const QRect &, const QRect &) { standIn(QStringLiteral("pause")); }
void StandInRtcSender::resume(const QString &) { standIn(QStringLiteral("resume")); }
void StandInRtcSender::disableTracksAndHangUp() { standIn(QStringLiteral("disableTracksAndHangUp")); }
void StandInRtcSender::close() { standIn(QStringLiteral("close")); }

} // namespace quorvel
