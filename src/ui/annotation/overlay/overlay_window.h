#pragma once
// The floating window the overlay annotation canvas lives in, and its one
// operation: a resize asked for in physical pixels. The platform that offers
// such a window is not a desktop; here a frameless, always-on-top,
// transparent Qt window stands in for it (DesktopOverlayWindow), sized in
// logical pixels (physical / device pixel ratio) and never larger than the
// screen it is on, so the expanded size of 5000 x 3000 covers the screen.

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSize>
#include <QWindow>

namespace quorvel {

class OverlayWindow : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~OverlayWindow() override = default;

    // The device pixel ratio of the window's view.
    virtual qreal devicePixelRatio() const = 0;
    // Resize to width x height physical pixels.
    virtual void resize(int physicalWidth, int physicalHeight) = 0;

Q_SIGNALS:
    // The window's size, screen or pixel ratio changed.
    void metricsChanged();
};

// The physical size of the shrunk overlay (78 x 104 logical pixels, whole
// pixels, truncated) and the expanded one (always 5000 x 3000).
QSize shrunkOverlaySize(qreal devicePixelRatio);
inline constexpr QSize kExpandedOverlaySize{5000, 3000};

// The logical size a desktop window takes for a physical size: physical /
// ratio, rounded up to whole pixels, at most the screen's logical size
// (an empty screen size means no limit).
QSize desktopOverlayLogicalSize(QSize physical, qreal devicePixelRatio, QSize screenLogical);

class DesktopOverlayWindow : public OverlayWindow
{
    Q_OBJECT

public:
    explicit DesktopOverlayWindow(QObject *parent = nullptr);

    // The window to stand in for the platform's overlay: made frameless,
    // topmost and transparent, placed at the top-left corner of its screen's
    // available area. Its metrics are watched from now on.
    void attach(QWindow *window);
    QWindow *window() const { return m_window; }

    qreal devicePixelRatio() const override;
    void resize(int physicalWidth, int physicalHeight) override;

private:
    void watchScreen(QScreen *screen);

    QPointer<QWindow> m_window;
    QPointer<QScreen> m_watchedScreen;
    QList<QMetaObject::Connection> m_screenConnections;
};

} // namespace quorvel
