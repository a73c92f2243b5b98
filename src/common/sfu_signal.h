#pragma once
// The SFU client's JSON-RPC signalling: join, offer, answer and trickle
// texts out, replies, offers from the SFU, trickles and errors in. One text
// is one JSON object. The transport is a subclass's: ChannelSfuSignal
// carries the texts in "remote-screen-signal" messages of the control channel
// (connection), WebSocketSfuSignal on the room's own WebSocket (media).
//
// Texts from outside are bounded (size and nesting) and never throw out of
// onMessage: a bad text is logged SEVERE "onmessage: err => ..." and dropped.
// A request whose reply does not come within the request time-out (10 s)
// is removed and reported through onerror, so a session never waits forever.
// Everything runs on the thread that owns the signal (the UI thread).

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class QTimer;

namespace quorvel {

// A session description: {"sdp": text, "type": text}.
struct SfuDescription {
    QString sdp;
    QString type;

    bool operator==(const SfuDescription &) const = default;
};

// One ICE candidate of a trickle.
struct SfuCandidate {
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;

    bool operator==(const SfuCandidate &) const = default;
};

// The transport index of a trickle: the publisher's transport is 0, the
// subscriber's 1.
enum class SfuTarget : int { publisher = 0, subscriber = 1 };

class SfuSignal : public QObject
{
    Q_OBJECT
public:
    // The longest text accepted from the SFU.
    static constexpr int kMaxTextBytes = 256 * 1024;
    // A received text is logged up to this many characters.
    static constexpr int kMaxLoggedChars = 4096;

    explicit SfuSignal(QObject *parent = nullptr);
    ~SfuSignal() override;

    // ---- handlers the SFU client installs ----
    // A description offered by the SFU (the subscriber's renegotiation).
    std::function<void(const SfuDescription &)> onnegotiate;
    // The signal can be used.
    std::function<void()> onready;
    // An ICE candidate for the transport `target` (0 or 1).
    std::function<void(const SfuCandidate &, int target)> ontrickle;
    // The transport closed, or a request went unanswered: the session fails.
    std::function<void(const QString &why)> onerror;

    // Opens the transport; onready follows when it can be used.
    virtual void connect() = 0;
    // Closes the transport; pending requests are dropped without onerror.
    virtual void close();

    using Reply = std::function<void(const SfuDescription &)>;
    // {"method":"join","params":{"sid","uid","offer"},"id"}; `reply` gets the result.
    void join(const QString &sid, const QString &uid, const SfuDescription &offer, Reply reply);
    // {"method":"offer","params":{"desc"},"id"}; `reply` gets the result.
    void offer(const SfuDescription &description, Reply reply);
    // {"method":"answer","params":{"desc"}}.
    void answer(const SfuDescription &description);
    // {"method":"trickle","params":{"target","candidate":{...}}}.
    void trickle(const SfuCandidate &candidate, int target);

    // One received text.
    void onMessage(const QString &text);

    // Requests still waiting for their reply.
    int pendingCount() const { return int(m_pending.size()); }
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    // The id of the next request; a new UUID v4 by default.
    void setIdSource(std::function<QString()> source) { m_newId = std::move(source); }

Q_SIGNALS:
    // A reply, or a notification with a method nothing else handles.
    void message(const nlohmann::ordered_json &object);

protected:
    // Hands one text to the transport.
    virtual void transmit(const QString &text) = 0;
    // Calls onerror once per cause (the transport closed or a request timed out).
    void fail(const QString &why);

private:
    void sendText(const QString &text);
    void request(nlohmann::ordered_json request, Reply reply);
    void handle(const nlohmann::ordered_json &object);

    struct Pending {
        Reply reply;
        QTimer *timer = nullptr;
    };
    std::map<QString, Pending> m_pending;
    std::chrono::milliseconds m_requestTimeout{10000};
    std::function<QString()> m_newId;
};

// The description as the JSON-RPC texts carry it, and back ("sdp" and
// "type" may each be missing; a non-string value is an error).
nlohmann::ordered_json sfuDescriptionJson(const SfuDescription &description);
SfuDescription sfuDescriptionOf(const nlohmann::ordered_json &object);

} // namespace quorvel
