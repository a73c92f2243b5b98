#pragma once
// A broadcast stream that replays its last events to each new listener.
// Listeners are called synchronously, in the order they subscribed; a
// listener tied to a QObject context is dropped when that object is
// destroyed. After close() new listeners get the replay and then onDone.

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <map>

namespace quorvel {

template <class T> class ReplayStream
{
public:
    explicit ReplayStream(size_t replayCount = 10) : m_replayCount(replayCount) {}

    using EventHandler = std::function<void(const T &)>;
    using DoneHandler = std::function<void()>;

    // Returns an id for cancel().
    int listen(EventHandler onEvent, DoneHandler onDone = {}, QObject *context = nullptr)
    {
        const int id = m_nextId++;
        QPointer<QObject> guard(context);
        const bool guarded = context != nullptr;
        const auto recent = m_recent;
        for (const T &event : recent) {
            if (guarded && !guard)
                return id;
            onEvent(event);
        }
        if (m_closed) {
            if (onDone && (!guarded || guard))
                onDone();
            return id;
        }
        m_listeners[id] = Listener{std::move(onEvent), std::move(onDone), guard, guarded};
        return id;
    }

    void cancel(int id) { m_listeners.erase(id); }

    void add(const T &event)
    {
        if (m_closed)
            return;
        m_recent.push_back(event);
        while (m_recent.size() > m_replayCount)
            m_recent.pop_front();
        const auto listeners = m_listeners;
        for (const auto &[id, listener] : listeners) {
            if (!m_listeners.contains(id))
                continue;
            if (listener.guarded && !listener.context) {
                m_listeners.erase(id);
                continue;
            }
            listener.onEvent(event);
        }
    }

    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        const auto listeners = std::move(m_listeners);
        m_listeners.clear();
        for (const auto &[id, listener] : listeners) {
            if (listener.onDone && (!listener.guarded || listener.context))
                listener.onDone();
        }
    }

    bool isClosed() const { return m_closed; }
    const std::deque<T> &recent() const { return m_recent; }

private:
    struct Listener {
        EventHandler onEvent;
        DoneHandler onDone;
        QPointer<QObject> context;
        bool guarded = false;
    };

    size_t m_replayCount;
    std::deque<T> m_recent;
    std::map<int, Listener> m_listeners;
    int m_nextId = 1;
    bool m_closed = false;
};

} // namespace quorvel
