// The annotation painter on a plain QImage: what a stroke list leaves on the
// layer, and that painting only the new segments gives the same pixels as
// painting the whole list.
#include "ui/annotation/annotation_painter.h"
#include "ui/annotation/annotation_surface.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Taken from the default constant, so the check of a new surface's pen colour needs no literal of
// its own.
const QColor kRed = QColor::fromRgba(kDefaultPenColor);
const QColor kBlue(0x21, 0x96, 0xF3);

// One point of a stroke, not a whole one: a list needs two in a row for a segment, and
// std::nullopt ends the stroke.
StrokeEntry pen(qreal x, qreal y, const QColor &color = kRed, qreal width = 5)
{
    return StrokePoint{{x, y}, strokePaint(false, color, width)};
}

// The red passed here has no effect on the result, since an eraser's paint has a fixed colour, as
// PaintTable checks.
StrokeEntry eraser(qreal x, qreal y, qreal width = 12) { return StrokePoint{{x, y}, strokePaint(true, kRed, width)}; }

QImage painted(const StrokeList &strokes, QSize size = {100, 100})
{
    // A new painter for each call, so the whole list is painted in one sync() with nothing left
    // from earlier calls.
    AnnotationPainter painter;
    painter.setSize(size);
    painter.sync(strokes);
    return painter.layer();
}

bool fullyTransparent(const QImage &image)
{
    // An image without pixels passes as well, so a test that relies on this should also show that
    // marks can appear.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

QRgb at(const QImage &image, int x, int y) { return image.pixel(x, y); }

TEST(AnnotationPainter, PaintTable)
{
    const StrokePaint p = strokePaint(false, kBlue, 5);
    EXPECT_EQ(p.color, kBlue);
    EXPECT_EQ(p.blend, QPainter::CompositionMode_SourceOver);
    EXPECT_EQ(p.width, 5);
    EXPECT_EQ(p.cap, Qt::RoundCap);
    EXPECT_TRUE(p.antialiased);
    // Blue goes in to show that the eraser ignores it. The expected value is 0 in alpha too,
    // unlike opaque black.
    const StrokePaint e = strokePaint(true, kBlue, 12);
    EXPECT_EQ(e.color.rgba(), 0u); // all four channels 0
    EXPECT_EQ(e.blend, QPainter::CompositionMode_Clear);
    EXPECT_EQ(e.width, 12);
    EXPECT_EQ(e.cap, Qt::RoundCap);
    EXPECT_TRUE(e.antialiased);
}

TEST(AnnotationPainter, OnePointStrokeLeavesNoMark)
{
    // A finished stroke, one still being drawn and an empty list: none of them has two
    // neighbouring points to join.
    EXPECT_TRUE(fullyTransparent(painted({pen(50, 50), std::nullopt})));
    EXPECT_TRUE(fullyTransparent(painted({pen(50, 50)})));
    EXPECT_TRUE(fullyTransparent(painted({})));
}

TEST(AnnotationPainter, TwoStrokesAreNotJoined)
{
    const QImage image = painted({pen(10, 50), pen(30, 50), std::nullopt, pen(70, 50), pen(90, 50), std::nullopt});
    EXPECT_EQ(at(image, 20, 50), kRed.rgba());
    EXPECT_EQ(at(image, 80, 50), kRed.rgba());
    // The strokes end at x = 30 and start again at x = 70. With width 5 the round caps reach only
    // 2.5 further, to 32.5 and 67.5, so x = 50 is well inside the gap.
    EXPECT_EQ(qAlpha(at(image, 50, 50)), 0) << "no line between the strokes";
}

TEST(AnnotationPainter, EraserClearsAndThePenDrawsOverIt)
{
    // The eraser runs down x = 50 with width 12 and so clears about x = 44 to 56, which leaves the
    // sample at x = 20 red.
    StrokeList strokes{pen(10, 50), pen(90, 50), std::nullopt, eraser(50, 20), eraser(50, 80), std::nullopt};
    QImage image = painted(strokes);
    EXPECT_EQ(at(image, 20, 50), kRed.rgba());
    EXPECT_EQ(at(image, 50, 50), 0u) << "erased to transparent black";
    strokes.insert(strokes.end(), {pen(50, 20, kBlue), pen(50, 80, kBlue), std::nullopt});
    image = painted(strokes);
    EXPECT_EQ(at(image, 50, 50), kBlue.rgba());
    // Three entries for each of the three strokes: erasing adds to the list and removes nothing.
    EXPECT_EQ(strokes.size(), 9u) << "erased parts stay in the list";
}

TEST(AnnotationPainter, EmptiedListClearsTheLayer)
{
    AnnotationPainter painter;
    painter.setSize({100, 100});
    painter.sync({pen(10, 10), pen(90, 90), std::nullopt});
    // Without visible marks first, the transparency check after the emptying would prove nothing.
    ASSERT_FALSE(fullyTransparent(painter.layer()));
    const QRectF dirty = painter.sync({});
    EXPECT_TRUE(fullyTransparent(painter.layer()));
    // The whole layer is reported dirty, not just the box around the removed line from 10 to 90.
    EXPECT_EQ(dirty, QRectF(0, 0, 100, 100));
}

// The tool state lives on the surface; a colour, width or tool change reaches
// only points added afterwards, and a segment takes its first point's paint.
TEST(AnnotationSurface, ChangesAffectOnlyLaterPoints)
{
    AnnotationSurface surface;
    surface.setSize({100, 100});
    EXPECT_EQ(surface.penColor(), kRed);
    EXPECT_EQ(surface.strokeWidth(), 2.0);
    EXPECT_FALSE(surface.eraser());
    // Set before the first point, because points already added would keep the default width of 2.
    surface.setStrokeWidth(5);
    surface.addPoint({10, 20});
    surface.addPoint({90, 20});
    surface.setPenColor(kBlue);
    surface.addPoint({90, 60});
    surface.addPoint({10, 60});
    surface.endStroke();

    const StrokeList &s = surface.strokes();
    // Four points and the end marker.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[1]->paint.color, kRed);
    EXPECT_EQ(s[2]->paint.color, kBlue);
    EXPECT_FALSE(s[4].has_value());
    const QImage &image = surface.layer();
    EXPECT_EQ(at(image, 50, 20), kRed.rgba());
    // This vertical segment runs from the second point, still red, to the third, which is blue; it
    // takes the colour of the point it starts from.
    EXPECT_EQ(at(image, 90, 40), kRed.rgba()) << "the segment keeps its first point's paint";
    EXPECT_EQ(at(image, 50, 60), kBlue.rgba());

    surface.clear();
    EXPECT_EQ(surface.entryCount(), 0);
    EXPECT_TRUE(fullyTransparent(surface.layer()));
}

// Painting point by point (as the canvas does) and painting the whole list
// at once give the same pixels, at device-pixel ratios 1 and 2.
TEST(AnnotationPainter, IncrementalPaintingMatchesAFullRepaint)
{
    // A fixed seed gives the same strokes on each run, so a failure can be repeated.
    QRandomGenerator random(27);
    StrokeList strokes;
    for (int i = 0; i < 400; ++i) {
        // About one entry in eight is a break, so the list can hold one-point strokes and breaks
        // in a row as well as long strokes.
        if (random.bounded(8) == 0) {
            strokes.push_back(std::nullopt);
            continue;
        }
        const qreal x = random.bounded(200.0), y = random.bounded(150.0);
        const qreal width = std::array{2.0, 5.0, 12.0}[random.bounded(3)];
        if (random.bounded(5) == 0)
            strokes.push_back(StrokePoint{{x, y}, strokePaint(true, kRed, width)});
        else
            strokes.push_back(StrokePoint{{x, y}, strokePaint(false, QColor::fromRgb(random.generate()), width)});
    }
    for (const qreal dpr : {1.0, 2.0}) {
        AnnotationPainter incremental;
        incremental.setSize({200, 150}, dpr);
        StrokeList growing;
        for (const StrokeEntry &entry : strokes) {
            growing.push_back(entry);
            // The list grows by one entry per call, so a segment is often completed by a later
            // sync() than the one that brought its first point.
            incremental.sync(growing);
        }
        // The image comparison covers size and format as well as pixels, so this has to be built
        // like the layer: at ratio 2 it is 400 by 300 pixels.
        QImage whole(QSize(200, 150) * dpr, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(dpr);
        // A new QImage starts with undefined contents, which would differ from the layer wherever
        // no stroke passes.
        whole.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is compared.
            QPainter p(&whole);
            AnnotationPainter::paintAll(p, strokes);
        }
        EXPECT_EQ(incremental.layer(), whole) << "dpr " << dpr;
        // Breaks count as painted entries too, so the total is all 400.
        EXPECT_EQ(incremental.paintedEntries(), strokes.size());
    }
}

} // namespace
} // namespace quorvel
