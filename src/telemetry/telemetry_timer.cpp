/*
 * Keeps each waiting one-shot QTimer in a map under its id; a timer leaves the map when it fires
 * or is cancelled, and the destructor deletes those still waiting.
 */
#include "telemetry/telemetry_timer.h"

#include <QTimer>

namespace quorvel {

SystemTelemetryTimer::~SystemTelemetryTimer()
{
    for (auto &[id, timer] : m_timers)
        delete timer;
}

QDateTime SystemTelemetryTimer::now() const { return QDateTime::currentDateTimeUtc(); }

int SystemTelemetryTimer::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    const int id = m_nextId++;
    auto *timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, fire = std::move(fire)] {
        cancel(id); // deletes the timer later; the callback is a copy
        fire();
    });
    m_timers.emplace(id, timer);
    timer->start(delay);
    return id;
}

void SystemTelemetryTimer::cancel(int id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    // Deletion is deferred because cancel also runs inside this timer's own timeout signal.
    it->second->deleteLater();
    m_timers.erase(it);
}

} // namespace quorvel
