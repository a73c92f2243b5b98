#pragma once
// Watches a captured window so that its loss never takes the process down and
// the session hears of it: a closed or destroyed window is reported once as
// lost (the session ends the stream as interrupted), a minimised one pauses
// the capture until it is shown again.

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace quorvel {

class X11Connection;

class WindowWatcher : public QObject
{
    Q_OBJECT
public:
    enum class LossReason { Closed, Destroyed };
    Q_ENUM(LossReason)

    // Installs the X error handler, then starts watching the window (a native
    // window id). A window that is already gone is reported lost at once
    // (queued, so the caller can connect first).
    explicit WindowWatcher(quint64 window, QObject *parent = nullptr);
    ~WindowWatcher() override;

    quint64 window() const { return m_window; }
    bool isMinimised() const { return m_minimised; }
    bool isLost() const { return m_lost; }

Q_SIGNALS:
    void minimisedChanged(bool minimised);
    void windowLost(quorvel::WindowWatcher::LossReason reason);

private:
    void onEvent(const void *event);
    // Unmapped windows are judged only once settled (see kSettleMs).
    void evaluate(bool settled);
    void reportLost(LossReason reason);

    quint64 m_window = 0;
    std::unique_ptr<X11Connection> m_connection;
    QTimer *m_settle = nullptr;
    bool m_minimised = false;
    bool m_lost = false;
};

} // namespace quorvel
