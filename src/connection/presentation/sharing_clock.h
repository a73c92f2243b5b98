#pragma once
// The presentation's sharing time: the one-second tick that advances the
// SharingTime counter the sharing page shows, pause and resume of the count,
// and the total of the last presentation. The presentation flow is its only
// writer; the pages only read SharingTime.

#include <QObject>
#include <QString>

#include <chrono>

class QTimer;

namespace quorvel {

class SharingTime;

class SharingClock : public QObject
{
    Q_OBJECT
public:
    SharingClock(SharingTime &time, std::chrono::milliseconds tick, QObject *parent = nullptr);

    // Counts from zero, active.
    void start();
    // A running count ends: the total is kept and reported (sharingEnded).
    // The counter is zeroed either way.
    void stop();
    // The count stands still while paused.
    void setPaused(bool paused);
    void tick();
    bool isRunning() const;
    SharingTime &time() const { return m_time; }

    // The last total, "hh:mm:ss".
    QString total() const { return m_total; }
    void setTotal(const QString &text);

Q_SIGNALS:
    void changed();
    void sharingEnded(const QString &total);

private:
    SharingTime &m_time;
    std::chrono::milliseconds m_tick;
    QTimer *m_timer = nullptr;
    QString m_total;
};

} // namespace quorvel
