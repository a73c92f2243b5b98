/*
 * Lets a test drive code that shares a screen or tracks events without a real call or telemetry
 * service. The sender fake writes each command to one ordered text list and keeps the callbacks it
 * is given: the code under test creates and starts a session, then the test plays the other side
 * through those callbacks or finishCall. Public flags set beforehand choose the failures. The
 * event recorder is put into a tracker and read back afterwards as plain string lists.
 */
#pragma once
// Shared pieces of the presentation tests: a recording RTC sender, a log
// capture, an event recorder and a capture source stub.

#include "log_capture.h"
#include "base/event_tracking.h"
#include "base/logging.h"
#include "connection/presentation/rtc_sender_port.h"

#include <QMutex>
#include <QStringList>

#include <memory>
#include <vector>

namespace quorvel::test {

class RecordingRtcSender : public RtcSenderPort
{
public:
    void setIceServers(const QList<RtcIceServer> &servers) override
    {
        calls << QStringLiteral("setIceServers");
        iceServers = servers;
    }
    bool createSession(bool shareAudio, bool useScreenExtension, RtcSessionCallbacks cb) override
    {
        // The bools are written as 1 or 0, so audio without the extension reads "createSession 1
        // 0".
        calls << QStringLiteral("createSession %1 %2").arg(shareAudio).arg(useScreenExtension);
        callbacks = std::move(cb);
        // Set even when sessionPossible is false, so a close() after a refused session still
        // counts as a hang-up.
        hasSession = true;
        return sessionPossible;
    }
    void start(const DesktopSource &, std::function<void(bool)> result) override
    {
        calls << QStringLiteral("start");
        callResult = std::move(result);
    }
    void onSignal(const RtcSignal &signal) override
    {
        calls << QStringLiteral("onSignal");
        receivedSignals.push_back(signal);
    }
    void sendControlMessage(const ChannelMessage &message) override
    {
        calls << QStringLiteral("sendControlMessage ") +
                QString::fromUtf8(message.action().data(), qsizetype(message.action().size()));
        controlMessages << QString::fromStdString(message.toText());
    }
    void pause(const QString &sessionId, const QRect &, const QRect &) override
    {
        calls << QStringLiteral("pause ") + sessionId;
    }
    void resume(const QString &sessionId) override { calls << QStringLiteral("resume ") + sessionId; }
    void disableTracksAndHangUp() override { calls << QStringLiteral("disableTracksAndHangUp"); }
    void close() override
    {
        calls << QStringLiteral("close");
        // Only a close that ends a session counts. The count and the flag change before the throw,
        // so a failing hang-up leaves the same state as a good one and a second close adds
        // nothing.
        if (hasSession)
            ++hangUps;
        hasSession = false;
        if (throwOnClose)
            throw std::runtime_error("hang-up failed");
    }
    bool wasConnected() const override { return connected; }
    QVariantMap iceCandidateReport() const override { return {{QStringLiteral("localCandidateType"), QStringLiteral("host")}}; }

    // Finishes the call set-up.
    void finishCall(bool success)
    {
        // The stored function is emptied before it runs, so a second finishCall does nothing and a
        // start() made from inside the callback keeps its new result.
        if (auto result = std::exchange(callResult, {}))
            result(success);
    }

    QStringList calls;
    QStringList controlMessages;
    QList<RtcIceServer> iceServers;
    std::vector<RtcSignal> receivedSignals;
    RtcSessionCallbacks callbacks;
    std::function<void(bool)> callResult;
    bool sessionPossible = true;
    bool hasSession = false;
    bool connected = false;
    bool throwOnClose = false;
    int hangUps = 0;
};

inline ScreenSourceChoice screenChoice(bool shareAudio = false, bool useScreenExtension = false,
                                       SourceKind kind = SourceKind::Screen)
{
    return ScreenSourceChoice{DesktopSource{QStringLiteral("0"), QStringLiteral("Screen 1"), kind, {}}, shareAudio,
                              useScreenExtension};
}

class EventRecorder : public TelemetryClient
{
public:
    struct Event {
        QString name;
        EventProperties properties;
    };
    void trackEvent(const QString &name, const EventProperties &properties, const QDateTime &) override
    {
        events.push_back(Event{name, properties});
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto &e : events)
            out << e.name;
        return out;
    }
    // "name:target" of the events with a target.
    QStringList targets() const
    {
        QStringList out;
        // Events without a target are skipped, so this list can be shorter than names() and its
        // positions need not match.
        for (const auto &e : events) {
            if (e.properties.contains(QStringLiteral("target")))
                out << e.name + QLatin1Char(':') + e.properties.value(QStringLiteral("target")).toString();
        }
        return out;
    }
    std::vector<Event> events;

    // Records what the tracker (the one handed to the code under test) sends.
    static std::shared_ptr<EventRecorder> install(EventTracker &tracker)
    {
        // The tracker and the test get the same recorder, so the test reads the events from the
        // returned object.
        auto recorder = std::make_shared<EventRecorder>();
        tracker.setTelemetryClient(recorder);
        return recorder;
    }
};

} // namespace quorvel::test
