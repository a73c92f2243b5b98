/*
 * Draws strokes as straight segments between neighbouring points, either all at once onto a given
 * painter or bit by bit onto a layer image. m_painted ties the layer calls together: sync starts
 * from it and moves it up to the list's length, while reset and a changed size put it back to 0.
 */
#include "ui/annotation/annotation_painter.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace quorvel {

void AnnotationPainter::paintSegment(QPainter &painter, const StrokePoint &from, const StrokePoint &to)
{
    const StrokePaint &paint = from.paint;
    painter.setRenderHint(QPainter::Antialiasing, paint.antialiased);
    painter.setCompositionMode(paint.blend);
    painter.setPen(QPen(QBrush(paint.color), paint.width, Qt::SolidLine, paint.cap, Qt::RoundJoin));
    painter.drawLine(from.position, to.position);
}

QRectF AnnotationPainter::segmentBounds(const StrokePoint &from, const StrokePoint &to)
{
    // Half the width lies on each side of the line, so a width of 5 gives a margin of 4.5.
    const qreal margin = from.paint.width / 2 + 2; // the cap and the anti-aliased edge
    return QRectF(from.position, to.position).normalized().adjusted(-margin, -margin, margin, margin);
}

void AnnotationPainter::paintAll(QPainter &painter, const StrokeList &strokes)
{
    for (std::size_t i = 0; i + 1 < strokes.size(); ++i) {
        if (strokes[i] && strokes[i + 1])
            paintSegment(painter, *strokes[i], *strokes[i + 1]);
    }
}

void AnnotationPainter::setSize(const QSize &logicalSize, qreal devicePixelRatio)
{
    // Rounded up so that a fractional size is still covered: 101 logical pixels at ratio 1.5 make
    // 151.5, so 152.
    const QSize pixels(int(std::ceil(logicalSize.width() * devicePixelRatio)),
                       int(std::ceil(logicalSize.height() * devicePixelRatio)));
    if (m_layer.size() == pixels && m_layer.devicePixelRatio() == devicePixelRatio)
        return;
    m_layer = pixels.isEmpty() ? QImage() : QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!m_layer.isNull()) {
        m_layer.setDevicePixelRatio(devicePixelRatio);
        m_layer.fill(Qt::transparent);
    }
    m_painted = 0;
}

void AnnotationPainter::reset()
{
    if (!m_layer.isNull())
        m_layer.fill(Qt::transparent);
    m_painted = 0;
}

QRectF AnnotationPainter::sync(const StrokeList &strokes)
{
    QRectF dirty;
    if (strokes.size() < m_painted) {
        reset();
        dirty = QRectF(QPointF(0, 0), m_layer.deviceIndependentSize());
    }
    if (m_layer.isNull()) {
        // Without an image the entries still count as painted; setSize returns the count to 0 when
        // it makes one, so they are drawn then.
        m_painted = strokes.size();
        return dirty;
    }
    // The segment from the last painted entry to the first new one is new.
    std::size_t first = m_painted > 0 ? m_painted - 1 : 0;
    // With 3 entries painted and 5 in the list, first is 2 and the segments 2-3 and 3-4 are drawn.
    if (first + 1 < strokes.size()) {
        QPainter painter(&m_layer);
        for (std::size_t i = first; i + 1 < strokes.size(); ++i) {
            if (strokes[i] && strokes[i + 1]) {
                paintSegment(painter, *strokes[i], *strokes[i + 1]);
                dirty |= segmentBounds(*strokes[i], *strokes[i + 1]);
            }
        }
    }
    m_painted = strokes.size();
    return dirty;
}

} // namespace quorvel
