/*
 * Fits sizes requested in physical pixels to an ordinary desktop window. attach prepares the
 * window and turns its size and screen changes into metricsChanged; resize then converts a request
 * to logical pixels and limits it to the screen's available area. Until a window is attached,
 * resize does nothing and the pixel ratio is the application's.
 */
#include "ui/annotation/overlay/overlay_window.h"

#include "base/logging.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace quorvel {

QSize shrunkOverlaySize(qreal devicePixelRatio)
{
    // The fraction is dropped: at ratio 1.25 the width 97.5 becomes 97, and the height is 130.
    return {int(78 * devicePixelRatio), int(104 * devicePixelRatio)};
}

QSize desktopOverlayLogicalSize(QSize physical, qreal devicePixelRatio, QSize screenLogical)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // A small epsilon: 195 / 2.5 is 78, not 78.00000001 rounded up to 79.
    QSize logical(int(std::ceil(physical.width() / ratio - 1e-9)),
                  int(std::ceil(physical.height() / ratio - 1e-9)));
    // An empty screen size means no limit. Otherwise 5000 x 3000 at ratio 2 is 2500 x 1500, which
    // a 1920 x 1040 screen cuts to 1920 x 1040.
    if (!screenLogical.isEmpty())
        logical = logical.boundedTo(screenLogical);
    return logical.expandedTo(QSize(1, 1));
}

DesktopOverlayWindow::DesktopOverlayWindow(QObject *parent) : OverlayWindow(parent) {}

void DesktopOverlayWindow::attach(QWindow *window)
{
    // Without this, a window attached earlier would go on reporting its changes here.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (!window)
        return;
    appLogger().info(QStringLiteral(
        "Overlay window: a desktop stand-in for the platform's floating overlay window; "
        "sizes are clamped to the screen"));
    window->setFlags(window->flags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (QScreen *screen = window->screen())
        window->setPosition(screen->availableGeometry().topLeft());
    connect(window, &QWindow::widthChanged, this, &OverlayWindow::metricsChanged);
    connect(window, &QWindow::heightChanged, this, &OverlayWindow::metricsChanged);
    connect(window, &QWindow::screenChanged, this, [this](QScreen *screen) {
        watchScreen(screen);
        Q_EMIT metricsChanged();
    });
    // screenChanged tells only of later moves, so the current screen is watched from here.
    watchScreen(window->screen());
}

void DesktopOverlayWindow::watchScreen(QScreen *screen)
{
    // Drops the previous screen's connections, so that only the screen the window is on reports
    // changes.
    for (const QMetaObject::Connection &connection : std::as_const(m_screenConnections))
        disconnect(connection);
    m_screenConnections.clear();
    m_watchedScreen = screen;
    if (!screen)
        return;
    m_screenConnections.append(connect(screen, &QScreen::geometryChanged, this, &OverlayWindow::metricsChanged));
    m_screenConnections.append(
        connect(screen, &QScreen::physicalDotsPerInchChanged, this, &OverlayWindow::metricsChanged));
}

qreal DesktopOverlayWindow::devicePixelRatio() const
{
    return m_window ? m_window->devicePixelRatio() : qGuiApp->devicePixelRatio();
}

void DesktopOverlayWindow::resize(int physicalWidth, int physicalHeight)
{
    if (!m_window)
        return;
    QScreen *screen = m_window->screen();
    const QSize limit = screen ? screen->availableGeometry().size() : QSize();
    m_window->resize(desktopOverlayLogicalSize(QSize(physicalWidth, physicalHeight), devicePixelRatio(), limit));
}

} // namespace quorvel
