/*
 * Drives the SharingTime counter from a repeating timer and keeps the text of the last finished
 * count as the total.
 */
#include "connection/presentation/sharing_clock.h"

#include "common/sharing_time.h"

#include <QTimer>

namespace quorvel {

SharingClock::SharingClock(SharingTime &time, std::chrono::milliseconds tick, QObject *parent)
    : QObject(parent), m_time(time), m_tick(tick), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, this, &SharingClock::tick);
}

void SharingClock::start()
{
    // Clears a pause left by the previous count. The stop that follows reports a count still
    // running and zeroes the counter.
    m_time.setActive(true);
    stop();
    m_timer->start(m_tick);
}

void SharingClock::stop()
{
    if (m_timer->isActive()) {
        m_timer->stop();
        // Read before the reset below, which would lose it.
        m_total = m_time.text();
        Q_EMIT changed();
        Q_EMIT sharingEnded(m_total);
    }
    m_time.reset();
}

// The timer keeps firing, so isRunning stays true during a pause.
void SharingClock::setPaused(bool paused) { m_time.setActive(!paused); }

void SharingClock::tick() { m_time.tick(); }

bool SharingClock::isRunning() const { return m_timer->isActive(); }

void SharingClock::setTotal(const QString &text)
{
    m_total = text;
    Q_EMIT changed();
}

} // namespace quorvel
