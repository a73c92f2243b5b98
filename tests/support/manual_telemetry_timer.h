#pragma once
// A hand-driven clock and one-shot timers for the telemetry services: time
// moves only when the test says so.

#include "telemetry/telemetry_timer.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quorvel::test {

class ManualTelemetryTimer : public TelemetryTimer
{
public:
    QDateTime now() const override { return m_now; }
    int start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        const int id = m_nextId++;
        m_pending.push_back({m_now.addMSecs(delay.count()), id, std::move(fire)});
        return id;
    }
    void cancel(int id) override
    {
        std::erase_if(m_pending, [id](const Pending &p) { return p.id == id; });
    }

    // Moves the clock on, firing each timer that falls due on the way, in
    // order of its due time.
    void advance(std::chrono::milliseconds by)
    {
        const QDateTime end = m_now.addMSecs(by.count());
        for (;;) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                         [](const Pending &a, const Pending &b) { return a.due < b.due; });
            if (next == m_pending.end() || next->due > end)
                break;
            const Pending due = std::move(*next);
            m_pending.erase(next);
            m_now = std::max(m_now, due.due);
            due.fire();
        }
        m_now = end;
    }
    // Moves the clock without firing anything.
    void skip(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

    // The time until the next timer falls due; none when nothing is pending.
    std::optional<std::chrono::milliseconds> nextDue() const
    {
        std::optional<std::chrono::milliseconds> out;
        for (const Pending &p : m_pending) {
            const std::chrono::milliseconds left{m_now.msecsTo(p.due)};
            if (!out || left < *out)
                out = left;
        }
        return out;
    }
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

private:
    struct Pending {
        QDateTime due;
        int id;
        std::function<void()> fire;
    };
    QDateTime m_now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::vector<Pending> m_pending;
    int m_nextId = 1;
};

} // namespace quorvel::test
