/*
 * Gives Avahi a table of poll functions built on Qt. Through it Avahi asks for a watch or a
 * time-out and gets an object that keeps its callback and userdata beside parentless Qt notifiers
 * or a timer; when one of those fires, the callback runs. The objects live until Avahi passes them
 * to watchFree or timeoutFree. AvahiQtPoll owns just the table, so it must outlive the Avahi
 * client that uses it.
 */
#include "connection/discovery/avahi_qt_poll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <avahi-common/timeval.h>
#include <avahi-common/watch.h>

#include <algorithm>

// Avahi declares these opaque; the adapter defines them.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent wanted = static_cast<AvahiWatchEvent>(0);
    AvahiWatchEvent happened = static_cast<AvahiWatchEvent>(0);
    AvahiWatchCallback callback = nullptr;
    void *userdata = nullptr;
    QSocketNotifier *read = nullptr;
    QSocketNotifier *write = nullptr;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback = nullptr;
    void *userdata = nullptr;
    QTimer *timer = nullptr;
};

namespace quorvel {

namespace {

void dispatch(AvahiWatch *watch, AvahiWatchEvent event)
{
    // Stored before the callback runs, so that a watch_get_events call made inside it answers with
    // this event.
    watch->happened = event;
    // The callback may free the watch: nothing touches it afterwards.
    watch->callback(watch, watch->fd, event, watch->userdata);
}

void applyEvents(AvahiWatch *watch, AvahiWatchEvent events)
{
    watch->wanted = events;
    watch->read->setEnabled((events & AVAHI_WATCH_IN) != 0);
    watch->write->setEnabled((events & AVAHI_WATCH_OUT) != 0);
}

AvahiWatch *watchNew(const AvahiPoll *, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void *userdata)
{
    auto *watch = new AvahiWatch;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    watch->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    watch->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(watch->read, &QSocketNotifier::activated, watch->read,
                     [watch] { dispatch(watch, AVAHI_WATCH_IN); });
    QObject::connect(watch->write, &QSocketNotifier::activated, watch->write,
                     [watch] { dispatch(watch, AVAHI_WATCH_OUT); });
    // A new QSocketNotifier starts enabled; this narrows the pair to the wanted events before the
    // event loop can run again.
    applyEvents(watch, events);
    return watch;
}

void watchUpdate(AvahiWatch *watch, AvahiWatchEvent events) { applyEvents(watch, events); }

AvahiWatchEvent watchGetEvents(AvahiWatch *watch) { return watch->happened; }

void watchFree(AvahiWatch *watch)
{
    // Freed from inside its own notifier's signal as well: the notifiers go later.
    for (QSocketNotifier *notifier : {watch->read, watch->write}) {
        // Silenced at once, because the connected lambdas hold the raw watch pointer that is
        // deleted below; a late activation would use freed memory.
        notifier->setEnabled(false);
        notifier->disconnect();
        notifier->deleteLater();
    }
    delete watch;
}

void armTimeout(AvahiTimeout *timeout, const struct timeval *when)
{
    if (!when) {
        timeout->timer->stop();
        return;
    }
    // avahi_age is how long ago the time was: negative for a time to come.
    const AvahiUsec age = avahi_age(when);
    // Rounded up so the timer does not fire before the deadline: 1500 us ahead gives (1500 + 999)
    // / 1000 = 2 ms. A time already past gives 0 and fires on the next pass of the event loop.
    const qint64 delayMs = age >= 0 ? 0 : (-age + 999) / 1000;
    // The cap of one day, 86400000 ms, keeps the cast to int in range.
    timeout->timer->start(static_cast<int>(std::min<qint64>(delayMs, 24LL * 3600 * 1000)));
}

AvahiTimeout *timeoutNew(const AvahiPoll *, const struct timeval *when, AvahiTimeoutCallback callback,
                         void *userdata)
{
    auto *timeout = new AvahiTimeout;
    timeout->callback = callback;
    timeout->userdata = userdata;
    timeout->timer = new QTimer;
    timeout->timer->setSingleShot(true);
    // The callback may free the time-out, so nothing follows it here. Once fired, the timer rests
    // until timeoutUpdate arms it again.
    QObject::connect(timeout->timer, &QTimer::timeout, timeout->timer,
                     [timeout] { timeout->callback(timeout, timeout->userdata); });
    armTimeout(timeout, when);
    return timeout;
}

void timeoutUpdate(AvahiTimeout *timeout, const struct timeval *when) { armTimeout(timeout, when); }

void timeoutFree(AvahiTimeout *timeout)
{
    timeout->timer->stop();
    timeout->timer->disconnect();
    // Deleted later because Avahi may free a time-out from inside its own callback, while this
    // timer is still emitting.
    timeout->timer->deleteLater();
    delete timeout;
}

} // namespace

struct AvahiQtPoll::Api {
    AvahiPoll poll{};
};

AvahiQtPoll::AvahiQtPoll() : m_api(new Api)
{
    m_api->poll.userdata = this;
    m_api->poll.watch_new = watchNew;
    m_api->poll.watch_update = watchUpdate;
    m_api->poll.watch_get_events = watchGetEvents;
    m_api->poll.watch_free = watchFree;
    m_api->poll.timeout_new = timeoutNew;
    m_api->poll.timeout_update = timeoutUpdate;
    m_api->poll.timeout_free = timeoutFree;
}

AvahiQtPoll::~AvahiQtPoll() { delete m_api; }

const AvahiPoll *AvahiQtPoll::api() const { return &m_api->poll; }

} // namespace quorvel
