#pragma once
// The wall clock and one-shot timers of the telemetry services. Everything
// they time (back-off, age limits, flush delays, request time-outs, rate
// limits) goes through this, so tests drive time by hand.

#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>

class QTimer;

namespace quorvel {

class TelemetryTimer
{
public:
    virtual ~TelemetryTimer() = default;
    virtual QDateTime now() const = 0; // UTC
    // Calls `fire` once after `delay` on this thread unless cancelled first.
    // Returns an id > 0.
    virtual int start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel(int id) = 0;
};

// The system clock and QTimer.
class SystemTelemetryTimer : public TelemetryTimer
{
public:
    ~SystemTelemetryTimer() override;
    QDateTime now() const override;
    int start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void cancel(int id) override;

private:
    std::map<int, QTimer *> m_timers;
    int m_nextId = 1;
};

} // namespace quorvel
