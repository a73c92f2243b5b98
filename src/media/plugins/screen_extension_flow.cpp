/*
 * Runs one screen extension from start to finish as a chain of callbacks on the event loop. It
 * notes the ids of the present screens, starts the virtual display, waits for its answer and its
 * event, polls for a further screen and switches the desktop mode. Whatever that chain reports,
 * the screens are then listed again, and the ids noted at the beginning decide whether there is a
 * new one to hand on. A shared attempt record settles races between the plug-in's answer, its
 * events and the time-outs, so that each start is answered once.
 */
#include "media/plugins/screen_extension_flow.h"

#include "base/logging.h"
#include "media/plugins/display_mode_switcher.h"
#include "media/plugins/virtual_display.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cmath>

namespace quorvel {

// One start: completed by the first of the started event (true), an error
// event (false), a refused start (false). `waiter` runs on completion once
// the start has been answered with true.
struct ScreenExtensionFlow::Attempt {
    // An event has settled the attempt, or a failure has. This can happen before the plug-in
    // answers the start; the result is then kept until the answer comes.
    bool completed = false;
    bool result = false;
    // The plug-in has answered the start call, with yes or no. This disarms the first time-out.
    bool answered = false;
    bool over = false; // the run went on without this attempt (time-out)
    std::function<void(bool)> waiter;

    void complete(bool value)
    {
        // The first outcome wins. Subscriptions stay connected after an event, so a later error
        // event can still arrive here and must not change the result.
        if (completed)
            return;
        completed = true;
        result = value;
        // Emptied before it is called, so it runs once. The waiter also holds the attempt that
        // stores it, and clearing it breaks that cycle.
        if (waiter)
            std::exchange(waiter, nullptr)(value);
    }
};

ScreenExtensionFlow::ScreenExtensionFlow(Parts parts, QObject *parent) : ScreenExtensionFacade(parent), m_parts(std::move(parts)) {}

ScreenExtensionFlow::~ScreenExtensionFlow() { cancelSubscriptions(); }

QSize ScreenExtensionFlow::pixelSize(const PrimaryDisplayInfo &display)
{
    // A display of 1920 x 1080 with factor 1.25 gives 2400 x 1350; without a factor it stays 1920
    // x 1080.
    const double scale = display.scaleFactor.value_or(1.0);
    // std::round takes halves away from zero.
    return QSize(int(std::round(display.logicalSize.width() * scale)),
                 int(std::round(display.logicalSize.height() * scale)));
}

void ScreenExtensionFlow::cancelSubscriptions()
{
    QObject::disconnect(m_startedSubscription);
    QObject::disconnect(m_errorSubscription);
    m_startedSubscription = {};
    m_errorSubscription = {};
}

// Needs a display and a screen lister, which start() checks before it calls this. The callback may
// run before this method returns, as it does when the primary display cannot be read.
void ScreenExtensionFlow::startVirtualDisplay(std::function<void(bool)> done)
{
    cancelSubscriptions();
    auto attempt = std::make_shared<Attempt>();
    // Marks the newest attempt. Callbacks of an older one compare themselves with it before
    // cancelling, so they do not cut the subscriptions of a later start.
    m_attempt = attempt;
    VirtualDisplayEvents *events = m_parts.display->events();
    // Connected before the start is requested, so an event sent while the plug-in is still
    // handling the request is not lost.
    m_startedSubscription = connect(events, &VirtualDisplayEvents::virtualDisplayStarted, this,
                                    [attempt](const QVariantMap &) {
                                        appLogger().info(QStringLiteral("Virtual display started"));
                                        attempt->complete(true);
                                    });
    m_errorSubscription = connect(events, &VirtualDisplayEvents::virtualDisplayError, this,
                                  [attempt](const QVariantMap &event) {
                                      const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(event))
                                                                  .toJson(QJsonDocument::Compact);
                                      appLogger().severe(QStringLiteral("Virtual display error: ")
                                                         + QString::fromUtf8(text));
                                      attempt->complete(false);
                                  });
    appLogger().info(QStringLiteral("Starting virtual display"));

    QString why;
    // The reader is optional; without one the start fails just as it does when reading fails, with
    // an empty reason in the log.
    const std::optional<PrimaryDisplayInfo> primary =
        m_parts.primaryDisplay ? m_parts.primaryDisplay(&why) : std::nullopt;
    if (!primary) {
        appLogger().warning(QStringLiteral("Failed to read the primary display"), why);
        attempt->complete(false);
        cancelSubscriptions();
        done(false);
        return;
    }
    const QSize size = pixelSize(*primary);
    const int timeoutMs = m_parts.timing.startedTimeoutMs;
    QPointer<ScreenExtensionFlow> self(this);

    // A plug-in that never answers the start ends the start as a time-out.
    QTimer::singleShot(timeoutMs, this, [self, attempt, done] {
        if (attempt->answered || attempt->over)
            return;
        attempt->over = true;
        appLogger().warning(QStringLiteral("The virtual display start gave no answer"));
        attempt->complete(false);
        if (self && self->m_attempt == attempt)
            self->cancelSubscriptions();
        done(false);
    });

    m_parts.display->startVirtualDisplay(
        size.width(), size.height(),
        [self, attempt, done, timeoutMs](std::optional<bool> answer, const QString &error) {
            // The time-out has already reported this start, or the answer came twice; reporting
            // again would continue the run a second time.
            if (attempt->over || attempt->answered)
                return;
            attempt->answered = true;
            if (!self)
                return;
            // No value, meaning that the plug-in gave no usable answer, counts as a refusal.
            if (answer.value_or(false) != true) {
                appLogger().warning(QStringLiteral("Failed to start virtual display"), error);
                attempt->complete(false);
                if (self->m_attempt == attempt)
                    self->cancelSubscriptions();
                done(false);
                return;
            }
            // Runs once the outcome of the event is known, either directly below or later as the
            // waiter. It marks the attempt as over, so that a time-out arriving afterwards stays
            // silent.
            auto onCompleted = [self, attempt, done](bool started) {
                if (attempt->over)
                    return;
                attempt->over = true;
                if (!self || !started) {
                    done(false);
                    return;
                }
                QString why;
                // This count is the baseline for the polling only. The ids that decide which
                // screen is new were taken earlier, in start().
                const auto screens = self->m_parts.listScreens(&why);
                if (!screens) {
                    appLogger().warning(
                        QStringLiteral("Failed to query screen sources while waiting for virtual display"), why);
                    done(false);
                    return;
                }
                self->waitForVirtualDisplay(int(screens->size()), [self, done] {
                    // Without a switcher the start still counts as done, since the switch is an
                    // extra step and its outcome is not reported.
                    if (!self || !self->m_parts.switcher) {
                        done(true);
                        return;
                    }
                    self->m_parts.switcher->switchDisplayModeToExtend([done] { done(true); });
                });
            };
            // The event came before the answer. The waiter would not be called any more, so the
            // stored result is used at once.
            if (attempt->completed) {
                onCompleted(attempt->result);
                return;
            }
            attempt->waiter = onCompleted;
            QTimer::singleShot(timeoutMs, self, [self, attempt, done] {
                if (attempt->completed || attempt->over)
                    return;
                attempt->over = true;
                // Drops the continuation, so that a late event cannot resume a run already
                // reported as failed, and frees the attempt it holds.
                attempt->waiter = nullptr;
                appLogger().warning(QStringLiteral("Timed out waiting for virtual display to start"));
                if (self && self->m_attempt == attempt)
                    self->cancelSubscriptions();
                done(false);
            });
        });
}

void ScreenExtensionFlow::waitForVirtualDisplay(int countBefore, std::function<void()> done)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll(clock, countBefore, std::move(done));
}

// The first look is immediate. With an interval of 333 ms, a window of 3000 ms and punctual
// timers, the screens are listed at 0, 333 and so on up to 2997 ms, and the call at 3330 ms gives
// up.
void ScreenExtensionFlow::poll(std::shared_ptr<QElapsedTimer> clock, int countBefore, std::function<void()> done)
{
    // Running out of time is not an error for the caller: done carries no result, and the desktop
    // switch is tried either way.
    auto notDetected = [done] {
        appLogger().warning(
            QStringLiteral("Virtual display not detected within timeout; attempting display switch anyway."));
        done();
    };
    if (clock->elapsed() > m_parts.timing.detectWindowMs) {
        notDetected();
        return;
    }
    QString why;
    const auto screens = m_parts.listScreens(&why);
    // A failed listing ends the wait at once rather than trying again at the next interval.
    if (!screens) {
        appLogger().warning(QStringLiteral("Failed to query screen sources while waiting for virtual display"), why);
        notDetected();
        return;
    }
    if (screens->size() > countBefore) {
        appLogger().info(QStringLiteral("Virtual display detected"));
        done();
        return;
    }
    QPointer<ScreenExtensionFlow> self(this);
    // The clock is shared by the whole chain of polls, so the window is measured from the first
    // one and not restarted.
    QTimer::singleShot(m_parts.timing.pollIntervalMs, this, [self, clock, countBefore, done] {
        if (self)
            self->poll(clock, countBefore, done);
    });
}

void ScreenExtensionFlow::start()
{
    // Returns without any signal, so a caller gets no finished() from a call made during a run or
    // without these parts.
    if (m_running || !m_parts.display || !m_parts.listScreens)
        return;
    m_running = true;
    Q_EMIT runningChanged();
    QString why;
    const auto before = m_parts.listScreens(&why);
    if (!before) {
        // Without the screens of now a new one cannot be told from them.
        appLogger().warning(QStringLiteral("Screen extension: the screens cannot be listed"), why);
        finish(false, {});
        return;
    }
    // Ids rather than a count, so the new screen can be told apart even if the order of the list
    // changes.
    QStringList ids;
    for (const DesktopSource &screen : *before)
        ids << screen.id;
    QPointer<ScreenExtensionFlow> self(this);
    // Whatever the start reports, what follows looks for a new screen.
    startVirtualDisplay([self, ids](bool) {
        if (self)
            self->afterStart(ids);
    });
}

void ScreenExtensionFlow::afterStart(const QStringList &screensBefore)
{
    QString why;
    const auto screens = m_parts.listScreens(&why);
    if (!screens)
        appLogger().warning(QStringLiteral("Screen extension: the screens cannot be listed"), why);
    // The newest screen that was not there before the start.
    if (screens) {
        // Searched from the end, where the last unknown entry is taken as the newest. With "a",
        // "b" before and "a", "b", "c", "d" now, "d" is handed on.
        for (auto it = screens->crbegin(); it != screens->crend(); ++it) {
            if (!screensBefore.contains(it->id)) {
                // The virtual display keeps running here, because its screen is about to be
                // shared; ending it is left to a later stop().
                finish(true, *it);
                return;
            }
        }
    }
    appLogger().warning(QStringLiteral("Screen extension: no virtual screen came up; nothing is shared"));
    // Stopped before the end is announced, so that listeners to finished() do not find a display
    // still running that nobody uses.
    stop();
    finish(false, {});
}

void ScreenExtensionFlow::finish(bool started, const DesktopSource &screen)
{
    // Cleared before the signals, so a listener that calls start() again from either of them is
    // not turned away as if a run were still on its way.
    m_running = false;
    Q_EMIT runningChanged();
    Q_EMIT finished(started, screen);
}

void ScreenExtensionFlow::stop()
{
    if (m_parts.display)
        m_parts.display->stopVirtualDisplay();
}

} // namespace quorvel
