/*
 * Lets QML steer the program's windows and turns the host's callbacks into signals. Opening a
 * window only starts the work: the outcome comes later as a signal, even without a host. Since
 * that answer may come after this object is gone, the callbacks hold a QPointer and check it
 * before they touch anything. The annotation button combines the other operations: list the open
 * windows, minimise, pause, then show or create.
 */
#include "media/window_facade.h"

#include "base/logging.h"
#include "base/qml_singletons.h"
#include "media/plugins/sub_window_host.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace quorvel {
namespace {
// The pause between minimising the main window and showing the annotation
// window.
constexpr int kAnnotationOpenPauseMs = 50;
} // namespace

WindowFacade::WindowFacade(SubWindowHost *windows, QObject *parent) : QObject(parent), m_windows(windows) {}

WindowFacade *WindowFacade::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<WindowFacade>(engine, "Windows");
}

void WindowFacade::minimizeWindow()
{
    // There is no focus window while another program is in front, so the first visible top-level
    // window serves instead.
    QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *candidate : windows) {
            if (candidate->isVisible()) {
                window = candidate;
                break;
            }
        }
    }
    if (!window) {
        appLogger().info(QStringLiteral("Failed to minimize window: 'no window is shown'."));
        return;
    }
    window->showMinimized();
}

void WindowFacade::createFullscreenWindow(const QString &arguments, int monitorIndex)
{
    QPointer<WindowFacade> self(this);
    if (!m_windows) {
        // Sent from the event loop, not from inside this call, so a caller gets its answer after
        // the call has returned.
        QTimer::singleShot(0, this, [self] {
            if (self)
                Q_EMIT self->fullscreenWindowFailed(QStringLiteral("no secondary windows in this program"));
        });
        return;
    }
    m_windows->createFullscreenWindow(arguments, monitorIndex,
                                            [self](std::optional<qint64> id, const QString &error) {
                                                if (!self)
                                                    return;
                                                if (id)
                                                    Q_EMIT self->fullscreenWindowCreated(*id);
                                                else
                                                    Q_EMIT self->fullscreenWindowFailed(error);
                                            });
}

QList<qint64> WindowFacade::subWindowIds() const
{
    // An empty list without a host sends openAnnotationWindow() past its "shown" branch to the one
    // that reports "failed".
    return m_windows ? m_windows->subWindowIds() : QList<qint64>();
}

void WindowFacade::showSubWindow(qint64 windowId)
{
    if (m_windows)
        m_windows->show(windowId);
}

void WindowFacade::openAnnotationWindow(int monitorIndex)
{
    // Taken at the call; the delayed callback works with this copy.
    const QList<qint64> open = subWindowIds();
    minimizeWindow();
    QPointer<WindowFacade> self(this);
    QTimer::singleShot(kAnnotationOpenPauseMs, this, [self, open, monitorIndex] {
        if (!self)
            return;
        // An open window is reused: with ids 7 and 9 open, 7 is shown, and monitorIndex plays no
        // part.
        if (!open.isEmpty()) {
            self->showSubWindow(open.first());
            Q_EMIT self->annotationWindow(QStringLiteral("shown"));
            return;
        }
        if (!self->m_windows) {
            appLogger().warning(QStringLiteral("The annotation window cannot be opened: no secondary windows"));
            Q_EMIT self->annotationWindow(QStringLiteral("failed"));
            return;
        }
        self->m_windows->createFullscreenWindow(
            QStringLiteral(R"({"mode":"desktop_canvas"})"), monitorIndex,
            [self](std::optional<qint64> id, const QString &error) {
                if (!self)
                    return;
                if (!id) {
                    appLogger().warning(QStringLiteral("The annotation window did not open: ") + error);
                    Q_EMIT self->annotationWindow(QStringLiteral("failed"));
                    return;
                }
                // Shown before the signal, so a handler of "opened" runs after the request to show
                // it.
                self->showSubWindow(*id);
                Q_EMIT self->annotationWindow(QStringLiteral("opened"));
            });
    });
}

} // namespace quorvel
