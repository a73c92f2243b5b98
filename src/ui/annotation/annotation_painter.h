#pragma once
// Paints a stroke list: for each pair of neighbouring entries that both hold
// a point, a straight line from the first to the second with the first's
// paint. A single point leaves no mark, and a pen-up marker keeps two strokes
// apart. Eraser segments clear what earlier segments painted.
//
// Painting the whole list again for every new point costs O(n) per point and
// O(n^2) per drawing, so the painter keeps a layer image and paints only the
// segments added since the last sync. The segments go onto the layer in the
// list's order either way, so the pixels are the same as a full repaint.

#include "ui/annotation/stroke_point.h"

#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;

namespace quorvel {

class AnnotationPainter
{
public:
    // The plain rule: every segment of the list, in order.
    static void paintAll(QPainter &painter, const StrokeList &strokes);
    // One segment with the paint of `from`.
    static void paintSegment(QPainter &painter, const StrokePoint &from, const StrokePoint &to);
    // The area a segment touches, in logical pixels (its width included).
    static QRectF segmentBounds(const StrokePoint &from, const StrokePoint &to);

    // The layer: `logicalSize` in logical pixels at `devicePixelRatio`.
    // A new size starts the layer again from an empty image; the next sync
    // paints the whole list.
    void setSize(const QSize &logicalSize, qreal devicePixelRatio = 1.0);
    // Paints the segments not yet on the layer and returns their area in
    // logical pixels (empty when nothing was new). A list shorter than what
    // was painted (it was emptied) starts the layer again.
    QRectF sync(const StrokeList &strokes);
    // Forgets what was painted: the next sync paints the whole list.
    void reset();

    const QImage &layer() const { return m_layer; }
    // How many entries of the list are on the layer.
    std::size_t paintedEntries() const { return m_painted; }

private:
    QImage m_layer;
    std::size_t m_painted = 0;
};

} // namespace quorvel
