/*
 * Holds the tool, pop-up and collapsed state that the page reads, and asks the overlay window for
 * its size. attachCanvas begins a showing and detachCanvas ends it; layout changes delayed through
 * afterSettle take effect only while the same showing lasts. Pop-ups open through showPopup, which
 * closes the previous one first, and taps on the pen, eraser and trash are also reported to the
 * tracker.
 */
#include "ui/annotation/overlay/overlay_annotation_canvas_state.h"

#include "base/event_tracking.h"
#include "base/qml_singletons.h"
#include "ui/annotation/overlay/overlay_window.h"

#include <QTimer>

namespace quorvel {

OverlayAnnotationCanvasState::OverlayAnnotationCanvasState(OverlayWindow &window, EventTracker &tracker,
                                                           QObject *parent)
    : QObject(parent), m_window(window), m_tracker(tracker)
{
}

OverlayAnnotationCanvasState::~OverlayAnnotationCanvasState() = default;

OverlayAnnotationCanvasState *OverlayAnnotationCanvasState::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<OverlayAnnotationCanvasState>(engine, "OverlayAnnotationCanvasState");
}

QString OverlayAnnotationCanvasState::widthName() const
{
    // Compared exactly, so a width of 2.5 is already "thick".
    if (m_strokeWidth == 2.0)
        return QStringLiteral("thin");
    if (m_strokeWidth == 5.0)
        return QStringLiteral("medium");
    return QStringLiteral("thick");
}

QPointF OverlayAnnotationCanvasState::popupPositionFor(QPointF anchorTopLeft, qreal anchorHeight,
                                                       qreal popupWidth)
{
    // An anchor at (300, 500) with height 40 and a pop-up 170 wide give (215, 435).
    return {anchorTopLeft.x() - popupWidth / 2, anchorTopLeft.y() - anchorHeight - 25};
}

void OverlayAnnotationCanvasState::attachCanvas()
{
    // A repeated attach must not connect metricsChanged a second time, as only the last connection
    // is kept for detachCanvas.
    if (m_shown)
        return;
    m_shown = true;
    m_metricsConnection = connect(&m_window, &OverlayWindow::metricsChanged, this,
                                  &OverlayAnnotationCanvasState::onMetricsChanged);
    Q_EMIT changed();
}

void OverlayAnnotationCanvasState::detachCanvas()
{
    if (!m_shown)
        return;
    closePopup();
    disconnect(m_metricsConnection);
    m_shown = false;
    ++m_showing;
    Q_EMIT changed();
}

void OverlayAnnotationCanvasState::onMetricsChanged()
{
    if (m_shown)
        closePopup();
}

void OverlayAnnotationCanvasState::afterSettle(std::function<void()> step)
{
    // The showing's number is captured now. If the canvas goes and comes back within the delay,
    // m_shown is true again but the number has moved on, say from 0 to 1, and the step is dropped.
    // With this as the timer's context, destroying the state drops it too.
    QTimer::singleShot(kResizeSettleMs, this, [this, showing = m_showing, step = std::move(step)] {
        if (m_shown && showing == m_showing)
            step();
    });
}

void OverlayAnnotationCanvasState::shrink()
{
    const QSize size = shrunkOverlaySize(m_window.devicePixelRatio());
    m_window.resize(size.width(), size.height());
    // Needed even though a metrics change closes the pop-up: a resize to the size the window
    // already has need not report one.
    closePopup();
    afterSettle([this] {
        m_collapsed = true;
        Q_EMIT changed();
    });
}

void OverlayAnnotationCanvasState::expand()
{
    closePopup();
    afterSettle([this] {
        m_collapsed = false;
        Q_EMIT changed();
        // After the expanded layout's frame.
        QMetaObject::invokeMethod(
            this,
            [this] { m_window.resize(kExpandedOverlaySize.width(), kExpandedOverlaySize.height()); },
            Qt::QueuedConnection);
    });
}

void OverlayAnnotationCanvasState::showPopup(Popup popup, QPointF anchorTopLeft, qreal anchorHeight,
                                             qreal popupWidth)
{
    // Comes before the None check, so asking for None simply closes the open pop-up.
    closePopup();
    if (popup == Popup::None)
        return;
    m_popup = popup;
    m_popupPosition = popupPositionFor(anchorTopLeft, anchorHeight, popupWidth);
    Q_EMIT changed();
}

void OverlayAnnotationCanvasState::closePopup()
{
    if (m_popup == Popup::None)
        return;
    m_popup = Popup::None;
    Q_EMIT changed();
}

void OverlayAnnotationCanvasState::track(const QString &name)
{
    m_tracker.trackWithAnalytics(name, EventCategory::annotation);
}

void OverlayAnnotationCanvasState::tapPen(QPointF anchorTopLeft, qreal anchorHeight)
{
    showPopup(Popup::Colour, anchorTopLeft, anchorHeight, kColourPopupWidth);
    track(QStringLiteral("click_pen"));
    if (m_eraser) {
        m_eraser = false;
        Q_EMIT changed();
    }
}

void OverlayAnnotationCanvasState::tapEraser()
{
    track(QStringLiteral("click_eraser"));
    if (!m_eraser) {
        m_eraser = true;
        Q_EMIT changed();
    }
}

void OverlayAnnotationCanvasState::tapTrash()
{
    track(QStringLiteral("click_clean"));
    // No strokes are held here; emptying them is left to the signal's receiver.
    Q_EMIT strokesCleared();
}

void OverlayAnnotationCanvasState::tapWidth(QPointF anchorTopLeft, qreal anchorHeight)
{
    showPopup(Popup::Width, anchorTopLeft, anchorHeight, kWidthPopupWidth);
}

void OverlayAnnotationCanvasState::chooseColour(const QColor &colour)
{
    if (!m_shown)
        return;
    // Set directly rather than through closePopup, so that the closing and the new colour go out
    // in a single changed().
    m_popup = Popup::None;
    m_penColor = colour;
    Q_EMIT changed();
}

void OverlayAnnotationCanvasState::chooseWidth(qreal width)
{
    if (!m_shown)
        return;
    m_popup = Popup::None;
    m_strokeWidth = width;
    Q_EMIT changed();
}

} // namespace quorvel
