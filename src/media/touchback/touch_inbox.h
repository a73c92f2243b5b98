#pragma once
// The receiver's touch messages on their way from the engine's thread, where
// they arrive, to the main thread, where they are injected. A flood must not
// reach the main thread message by message:
//   - while touchback is off, a message is dropped before it is decoded;
//   - messages are decoded on the thread that offers them;
//   - between two takes only the latest move of each finger is kept, in the
//     place of that finger's earlier pending move; a finger's down and up are
//     never merged, dropped or put out of order;
//   - the caller wakes the main thread only when the inbox was empty, so a
//     flood costs one queued wake-up, not one per message.
// Past kMaxPending entries (downs, ups and problems the main thread has not
// taken yet) further messages are dropped and counted; the next take reports
// how many.

#include "media/touchback/input_injector.h"
#include "media/touchback/touch_input.pb.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvel {

// One decoded touch, or a message that could not be used.
struct TouchInput {
    enum class Kind { touch, problem };
    Kind kind = Kind::touch;
    TouchAction action = TouchAction::start;
    quint32 id = 0;
    double x = 0; // as received: the handler makes them safe
    double y = 0;
    // A problem: the warning's message and details, and how many messages in
    // a row had it.
    QString message;
    QString details;
    int repeats = 1;

    static TouchInput problem(QString message, QString details = {});
};

// The touch a decoded message carries: nothing for a message without a touch
// event (a key event), a problem for a touch event without points.
std::optional<TouchInput> touchInputOf(const remoting::protocol::EventMessage &message);

class TouchInbox
{
public:
    using Decoder = std::function<std::optional<remoting::protocol::EventMessage>(const QByteArray &, QString *)>;

    static constexpr std::size_t kMaxPending = 1024;

    // decoder: decodeEventMessage unless given (tests count the calls).
    explicit TouchInbox(Decoder decoder = {});

    // Whether messages are taken at all; off drops them undecoded.
    void setAccepting(bool accepting) { m_accepting.store(accepting, std::memory_order_relaxed); }
    bool accepting() const { return m_accepting.load(std::memory_order_relaxed); }

    // Any thread: one binary message. True when the inbox was empty before
    // it: the caller then wakes the consumer, which takes everything.
    bool offer(const QByteArray &bytes);

    struct Taken {
        std::vector<TouchInput> inputs; // in arrival order, moves merged
        std::size_t dropped = 0;        // messages dropped since the last take: the inbox was full
    };
    // Everything pending; the inbox is empty after it.
    Taken take();
    std::size_t pendingCount() const;

private:
    void add(TouchInput input);

    std::atomic<bool> m_accepting{true};
    Decoder m_decode;
    mutable std::mutex m_mutex;
    std::vector<TouchInput> m_pending;
    // Finger id -> index in m_pending of its pending move, while that move is
    // the finger's last pending input.
    std::unordered_map<quint32, std::size_t> m_lastMove;
    std::size_t m_dropped = 0;
};

} // namespace quorvel
