/*
 * Turns left-button and touch input into a stroke list and shows it through a layer image. The
 * mouse and touch handlers share pointerDown, pointerMove and pointerUp, which add entries through
 * addPoint and endStroke. Both of these sync the layer, and only the area that the sync touched is
 * scheduled for repaint. paint just copies the layer to the screen, so strokes must reach the
 * layer first.
 */
#include "ui/annotation/annotation_surface.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QStyleHints>

namespace quorvel {

AnnotationSurface::AnnotationSurface(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setOpaquePainting(false);
    setFillColor(Qt::transparent);
}

void AnnotationSurface::setEraser(bool eraser)
{
    if (m_eraser == eraser)
        return;
    m_eraser = eraser;
    Q_EMIT toolChanged();
}

void AnnotationSurface::setPenColor(const QColor &color)
{
    if (m_penColor == color)
        return;
    m_penColor = color;
    Q_EMIT toolChanged();
}

void AnnotationSurface::setStrokeWidth(qreal width)
{
    // The negated test also refuses NaN, which compares false with everything.
    if (m_strokeWidth == width || !(width > 0))
        return;
    m_strokeWidth = width;
    Q_EMIT toolChanged();
}

void AnnotationSurface::addPoint(const QPointF &position)
{
    m_strokes.push_back(StrokePoint{position, strokePaint(m_eraser, m_penColor, m_strokeWidth)});
    syncLayer();
    Q_EMIT strokesChanged();
}

void AnnotationSurface::endStroke()
{
    m_strokes.push_back(std::nullopt);
    syncLayer();
    Q_EMIT strokesChanged();
}

void AnnotationSurface::clear()
{
    m_strokes.clear();
    m_painter.reset();
    // The reset reports no dirty area, so the whole item is repainted.
    update();
    Q_EMIT strokesChanged();
}

void AnnotationSurface::syncLayer()
{
    const QRectF dirty = m_painter.sync(m_strokes);
    // toAlignedRect rounds outwards, so partly covered pixels at the edges are repainted too.
    if (!dirty.isEmpty())
        update(dirty.toAlignedRect());
}

void AnnotationSurface::paint(QPainter *painter)
{
    const QImage &layer = m_painter.layer();
    if (!layer.isNull()) {
        // Source mode replaces the target's pixels, transparent ones included, instead of blending
        // over them.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(QPointF(0, 0), layer);
    }
}

void AnnotationSurface::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        fitLayer();
}

void AnnotationSurface::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // When the item leaves its scene window() is null, and the layer stays as it is.
    if ((change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) && window())
        fitLayer();
}

void AnnotationSurface::fitLayer()
{
    m_painter.setSize(size().toSize(), window() ? window()->effectiveDevicePixelRatio() : 1.0);
    // After a real size change the layer is empty and nothing counts as painted, so this draws the
    // whole list again.
    syncLayer();
    update();
}

void AnnotationSurface::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    Q_EMIT drawingChanged();
}

void AnnotationSurface::pointerDown(const QPointF &position)
{
    m_pressed = true;
    m_pressPosition = position;
    setDragging(false);
}

void AnnotationSurface::pointerMove(const QPointF &position)
{
    if (!m_pressed)
        return;
    if (!m_dragging) {
        // A drag begins once the pointer has moved the platform's distance.
        if ((position - m_pressPosition).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return;
        setDragging(true);
    }
    // A stroke starts where the distance was reached, not at the press. With a distance of 10 and
    // a press at (0, 0), a move to (4, 3) adds nothing (7), and one to (6, 4) adds the first point
    // (10).
    addPoint(position);
}

void AnnotationSurface::pointerUp()
{
    // Read before setDragging clears it. A second call, such as an ungrab after the release, finds
    // it false and adds no further marker.
    const bool wasDragging = m_dragging;
    m_pressed = false;
    setDragging(false);
    if (wasDragging)
        endStroke();
}

void AnnotationSurface::mousePressEvent(QMouseEvent *event)
{
    pointerDown(event->position());
    event->accept();
}

void AnnotationSurface::mouseMoveEvent(QMouseEvent *event)
{
    pointerMove(event->position());
    event->accept();
}

void AnnotationSurface::mouseReleaseEvent(QMouseEvent *event)
{
    pointerUp();
    event->accept();
}

void AnnotationSurface::mouseUngrabEvent() { pointerUp(); }

void AnnotationSurface::touchEvent(QTouchEvent *event)
{
    if (event->points().isEmpty())
        return;
    // Only the event's first point is followed; further fingers draw nothing.
    const QEventPoint &point = event->points().first();
    switch (event->type()) {
    case QEvent::TouchBegin:
        pointerDown(point.position());
        break;
    case QEvent::TouchUpdate:
        pointerMove(point.position());
        break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        pointerUp();
        break;
    default:
        break;
    }
    event->accept();
}

} // namespace quorvel
