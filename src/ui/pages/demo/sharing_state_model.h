#pragma once
// The holder of the hidden demo mode (its name is the one the rest of the
// program knows it by): whether demo mode is on, which demo page it shows, and
// the demo sharing page's one-second timer. The timer counts on the program's
// sharing-time counter (SharingTime), the one the real sharing page shows, and
// its ticks count only while sharingActive is true. While the demo flag is on,
// the home page follows the demo view state instead of ViewState.
//
// Demo mode is entered from the main page with the demo display code and
// password, two preferences ("demo_displayCode", "demo_password") whose
// defaults are the fixed demo values. Nothing in demo mode contacts a
// receiver, captures the screen or tracks an event: this object holds no
// presentation controller and no event tracker.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;
class QTimer;

namespace quorvel {

class Preferences;
class SharingTime;

enum class V3DemoViewState { off, selectRole, presentStart, remoteScreen, idle };

QString demoViewStateName(V3DemoViewState state);
std::optional<V3DemoViewState> demoViewStateFromName(const QString &name);

// The display code and password that open demo mode.
struct DemoEntry {
    QString displayCode;
    QString password;

    // The two preferences, each with its default when absent.
    static DemoEntry fromPreferences(const Preferences &preferences);
};

// The demo's periodic one-second timer. The program's runs on a QTimer; tests
// fire the ticks by hand.
class DemoTicker
{
public:
    virtual ~DemoTicker() = default;
    // Calls `tick` once a second until cancelled.
    virtual void start(std::function<void()> tick) = 0;
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;
};

class QtDemoTicker : public DemoTicker
{
public:
    QtDemoTicker();
    ~QtDemoTicker() override;
    void start(std::function<void()> tick) override;
    void cancel() override;
    bool isRunning() const override;

private:
    std::unique_ptr<QTimer> m_timer;
};

class SharingStateModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool demoMode READ demoMode WRITE setDemoMode NOTIFY changed)
    Q_PROPERTY(QString demoViewStateName READ currentDemoName NOTIFY changed)
    Q_PROPERTY(bool demoTimerRunning READ demoTimerRunning NOTIFY changed)

public:
    struct Parts {
        // The program's sharing-time counter; must outlive this object.
        SharingTime *sharingTime = nullptr;
        // Read at each Next of the main page, so a changed preference counts.
        std::function<DemoEntry()> entry;
        // A QtDemoTicker when null.
        std::unique_ptr<DemoTicker> ticker;
    };

    explicit SharingStateModel(Parts parts, QObject *parent = nullptr);
    ~SharingStateModel() override;

    // For QML: the instance the composition root provided to the engine.
    static SharingStateModel *create(QQmlEngine *engine, QJSEngine *);

    bool demoMode() const { return m_demoMode; }
    void setDemoMode(bool on);
    V3DemoViewState demoViewState() const { return m_demoState; }
    QString currentDemoName() const { return demoViewStateName(m_demoState); }
    bool demoTimerRunning() const { return m_ticker->isRunning(); }

    // presentStart starts the demo timer from 00:00:00; every other state
    // stops it (the counters keep their values). Always notifies.
    void setDemoViewState(V3DemoViewState state);
    Q_INVOKABLE bool setDemoViewStateByName(const QString &name);
    Q_INVOKABLE void toDemoSelectRole() { setDemoViewState(V3DemoViewState::selectRole); }
    Q_INVOKABLE void toDemoPresentStart() { setDemoViewState(V3DemoViewState::presentStart); }
    Q_INVOKABLE void toDemoRemoteScreen() { setDemoViewState(V3DemoViewState::remoteScreen); }
    // Demo flag off, then the state off (timer stopped): the main page again.
    Q_INVOKABLE void exitDemo();
    // The main page's Next with these inputs: the demo's code and password
    // turn demo mode on at its role page (true); anything else does nothing.
    Q_INVOKABLE bool startDemoFor(const QString &displayCode, const QString &password);

    // The demo sharing page's pause button: pauses, or resumes without
    // resetting the counters (a new timer when none runs).
    Q_INVOKABLE void togglePause();
    // The demo sharing page's stop button: running again (so that a later real
    // presentation counts), then out of demo mode.
    Q_INVOKABLE void stopDemoSharing();

    void stopTimer();

Q_SIGNALS:
    void changed();

private:
    void startTimer();
    void tick();

    SharingTime *m_time;
    std::function<DemoEntry()> m_entry;
    std::unique_ptr<DemoTicker> m_ticker;
    bool m_demoMode = false;
    V3DemoViewState m_demoState = V3DemoViewState::off;
};

} // namespace quorvel
