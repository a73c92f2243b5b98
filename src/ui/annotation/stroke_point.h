#pragma once
// The annotation canvas's data: a stroke list of sampled points and pen-up
// markers, and the paint each point carries for the segment it starts.

#include <QColor>
#include <QPainter>
#include <QPointF>

#include <optional>
#include <vector>

namespace quorvel {

// How the segment that starts at a point is drawn.
struct StrokePaint {
    QColor color;
    QPainter::CompositionMode blend = QPainter::CompositionMode_SourceOver;
    qreal width = 2.0;
    Qt::PenCapStyle cap = Qt::RoundCap;
    bool antialiased = true;
    bool operator==(const StrokePaint &) const = default;
};

// One sampled point of a stroke, in the canvas's logical pixels.
struct StrokePoint {
    QPointF position;
    StrokePaint paint;
    bool operator==(const StrokePoint &) const = default;
};

// An entry of the stroke list: a point, or none (a pen-up marker that ends
// the current stroke).
using StrokeEntry = std::optional<StrokePoint>;
using StrokeList = std::vector<StrokeEntry>;

// The canvas's starting pen: red #F44336, width 2.
inline constexpr QRgb kDefaultPenColor = 0xFFF44336;
inline constexpr qreal kDefaultStrokeWidth = 2.0;

// The paint table: the pen draws in its colour over what is there; the
// eraser draws transparent black in the clear mode, so it removes what lies
// under it. Both with the given width, round caps and anti-aliasing.
StrokePaint strokePaint(bool eraser, const QColor &penColor, qreal width);

} // namespace quorvel
