/*
 * Turns the choice of pen or eraser into the paint of a stroke point: colour and blend mode switch
 * together, the rest is shared.
 */
#include "ui/annotation/stroke_point.h"

namespace quorvel {

StrokePaint strokePaint(bool eraser, const QColor &penColor, qreal width)
{
    StrokePaint paint;
    paint.color = eraser ? QColor(0, 0, 0, 0) : penColor;
    paint.blend = eraser ? QPainter::CompositionMode_Clear : QPainter::CompositionMode_SourceOver;
    paint.width = width;
    paint.cap = Qt::RoundCap;
    paint.antialiased = true;
    return paint;
}

} // namespace quorvel
