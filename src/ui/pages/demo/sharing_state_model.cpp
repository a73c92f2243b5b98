/*
 * Runs the demo pages as a small state machine. The view state changes in setDemoViewState(),
 * which starts or cancels the ticker to match and then emits changed(). While the ticker runs,
 * each tick is passed to the shared time counter; pausing flips that counter's active flag and
 * leaves the ticker alone. startDemoFor() is the checked way in, and exitDemo() and
 * stopDemoSharing() lead out.
 */
#include "ui/pages/demo/sharing_state_model.h"

#include "base/logging.h"
#include "base/preference_keys.h"
#include "base/preferences.h"
#include "base/qml_singletons.h"
#include "common/sharing_time.h"

#include <QTimer>

#include <array>
#include <utility>

namespace quorvel {

namespace {

// Both lookups below search this one table, so a new state needs an entry here and a larger array
// size; without one its name comes back empty and can't be parsed.
constexpr std::array<std::pair<V3DemoViewState, const char *>, 5> kNames{{
    {V3DemoViewState::off, "off"},
    {V3DemoViewState::selectRole, "selectRole"},
    {V3DemoViewState::presentStart, "presentStart"},
    {V3DemoViewState::remoteScreen, "remoteScreen"},
    {V3DemoViewState::idle, "idle"},
}};

} // namespace

QString demoViewStateName(V3DemoViewState state)
{
    for (const auto &[value, name] : kNames) {
        if (value == state)
            return QString::fromLatin1(name);
    }
    return {};
}

// The match is exact and case-sensitive: "idle" is found, "Idle" gives nullopt.
std::optional<V3DemoViewState> demoViewStateFromName(const QString &name)
{
    for (const auto &[value, text] : kNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

DemoEntry DemoEntry::fromPreferences(const Preferences &preferences)
{
    return DemoEntry{
        preferences.stringValue(QString::fromLatin1(prefkeys::kDemoDisplayCode),
                                QString::fromLatin1(prefkeys::kDemoDisplayCodeDefault)),
        preferences.stringValue(QString::fromLatin1(prefkeys::kDemoPassword),
                                QString::fromLatin1(prefkeys::kDemoPasswordDefault)),
    };
}

QtDemoTicker::QtDemoTicker() : m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(1000);
}

QtDemoTicker::~QtDemoTicker() = default;

void QtDemoTicker::start(std::function<void()> tick)
{
    m_timer->stop();
    // Drops the connection made by an earlier start(); otherwise the old callback would fire
    // beside the new one at each timeout.
    m_timer->disconnect();
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), std::move(tick));
    m_timer->start();
}

void QtDemoTicker::cancel() { m_timer->stop(); }

bool QtDemoTicker::isRunning() const { return m_timer->isActive(); }

// The ticker and the entry function may be left out, but the time counter is required. The default
// entry function returns empty credentials, which startDemoFor() refuses, so demo mode can't be
// entered that way.
SharingStateModel::SharingStateModel(Parts parts, QObject *parent)
    : QObject(parent), m_time(parts.sharingTime), m_entry(std::move(parts.entry)),
      m_ticker(parts.ticker ? std::move(parts.ticker) : std::make_unique<QtDemoTicker>())
{
    Q_ASSERT(m_time);
    if (!m_entry)
        m_entry = [] { return DemoEntry{}; };
}

// The tick callback captures this object, so it is stopped before the members go.
SharingStateModel::~SharingStateModel() { m_ticker->cancel(); }

SharingStateModel *SharingStateModel::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<SharingStateModel>(engine, "SharingStateModel");
}

void SharingStateModel::setDemoMode(bool on)
{
    if (m_demoMode == on)
        return;
    m_demoMode = on;
    Q_EMIT changed();
}

void SharingStateModel::setDemoViewState(V3DemoViewState state)
{
    // There is no check for an unchanged state: setting presentStart again resets the counter and
    // restarts the timer.
    m_demoState = state;
    if (state == V3DemoViewState::presentStart)
        startTimer();
    else
        stopTimer();
    Q_EMIT changed();
}

bool SharingStateModel::setDemoViewStateByName(const QString &name)
{
    const auto state = demoViewStateFromName(name);
    if (!state) {
        appLogger().warning(QStringLiteral("Unknown demo view state ") + name);
        return false;
    }
    setDemoViewState(*state);
    return true;
}

bool SharingStateModel::startDemoFor(const QString &displayCode, const QString &password)
{
    const DemoEntry entry = m_entry();
    // An emptied preference opens nothing.
    if (entry.displayCode.isEmpty() || entry.password.isEmpty() || displayCode != entry.displayCode
        || password != entry.password)
        return false;
    // The flag goes on before the state changes, so listeners are notified twice, and at the first
    // signal the flag may be on with the earlier state still in place.
    setDemoMode(true);
    toDemoSelectRole();
    return true;
}

void SharingStateModel::exitDemo()
{
    // Sets the field directly instead of calling setDemoMode(), so the changed() from the state
    // change below reports the flag and the state together.
    m_demoMode = false;
    setDemoViewState(V3DemoViewState::off);
}

void SharingStateModel::togglePause()
{
    // With the counter active, the call pauses it; with it inactive, the call resumes it, and the
    // elapsed time isn't reset either way.
    const bool resume = !m_time->active();
    m_time->setActive(resume);
    // The timer keeps running while paused (its ticks do not count); a
    // resume only starts one when none runs.
    if (resume && !m_ticker->isRunning())
        m_ticker->start([this] { tick(); });
    Q_EMIT changed();
}

void SharingStateModel::stopDemoSharing()
{
    m_time->setActive(true);
    exitDemo();
}

void SharingStateModel::stopTimer() { m_ticker->cancel(); }

void SharingStateModel::startTimer()
{
    // Cancelling first means no tick of the previous run can land between the reset and the new
    // start.
    m_ticker->cancel();
    m_time->reset();
    // A presentation that ended while paused must not leave the demo frozen
    // from its first second.
    m_time->setActive(true);
    m_ticker->start([this] { tick(); });
}

void SharingStateModel::tick() { m_time->tick(); }

} // namespace quorvel
