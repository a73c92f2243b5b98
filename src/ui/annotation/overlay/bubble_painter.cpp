/*
 * Builds the bubble's outline clockwise, starting after the top-left corner, and repaints it
 * whenever the item's width or height changes.
 */
#include "ui/annotation/overlay/bubble_painter.h"

#include <QPainter>
#include <QPen>

namespace quorvel {

QPainterPath bubblePath(QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    constexpr qreal r = 20;
    constexpr qreal d = 2 * r;
    QPainterPath path(QPointF(r, 0));
    path.lineTo(w - r, 0);
    // arcTo counts angles anticlockwise from three o'clock, so a start of 90 and a sweep of -90
    // run clockwise from the corner's top to its right side.
    path.arcTo(QRectF(w - d, 0, d, d), 90, -90); // to (w, 20)
    path.lineTo(w, h - 30);
    path.arcTo(QRectF(w - d, h - 10 - d, d, d), 0, -90); // to (w - 20, h - 10)
    path.lineTo(w / 2 + 10, h - 10);
    path.lineTo(w / 2, h);
    path.lineTo(w / 2 - 10, h - 10);
    path.lineTo(r, h - 10);
    path.arcTo(QRectF(0, h - 10 - d, d, d), 270, -90); // to (0, h - 30)
    path.lineTo(0, r);
    path.arcTo(QRectF(0, 0, d, d), 180, -90); // back to (20, 0)
    path.closeSubpath();
    return path;
}

BubblePainter::BubblePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void BubblePainter::paint(QPainter *painter)
{
    const QPainterPath path = bubblePath(size());
    painter->setRenderHint(QPainter::Antialiasing);
    // The line must come before the fill; the other way round its full width would show.
    painter->strokePath(path, QPen(Qt::white, 1));
    painter->fillPath(path, QColor(0x20, 0x27, 0x3E));
}

} // namespace quorvel
