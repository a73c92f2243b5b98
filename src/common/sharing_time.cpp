/*
 * Counts presented time in three fields that tick() advances by one second per call; the caller
 * supplies the rhythm.
 */
#include "common/sharing_time.h"

#include "base/qml_singletons.h"

namespace quorvel {

SharingTime::SharingTime(QQmlEngine *, QObject *parent) : QObject(parent) {}

SharingTime *SharingTime::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<SharingTime>(engine, "SharingTime");
}

void SharingTime::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

void SharingTime::tick()
{
    if (!m_active)
        return;
    // Carries upwards: 0:59:59 becomes 1:00:00. Hours have no upper limit.
    if (++m_seconds == 60) {
        m_seconds = 0;
        if (++m_minutes == 60) {
            m_minutes = 0;
            ++m_hours;
        }
    }
    Q_EMIT changed();
}

void SharingTime::reset()
{
    // Leaves the active flag alone, so a paused counter stays paused at zero.
    m_seconds = m_minutes = m_hours = 0;
    Q_EMIT changed();
}

QString SharingTime::format(int hours, int minutes, int seconds)
{
    // Pads but never cuts: 7 gives "07", 100 stays "100".
    auto two = [](int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

QString SharingTime::text() const { return format(m_hours, m_minutes, m_seconds); }

} // namespace quorvel
