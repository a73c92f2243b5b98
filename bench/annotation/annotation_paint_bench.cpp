// The cost of drawing on the annotation canvas as a drawing grows: the layer
// painted incrementally (each new point paints its one new segment) against
// the whole list painted again at every point. The incremental cost per
// point stays flat; the full repaint grows with the points drawn so far.
#include "ui/annotation/annotation_painter.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace quorvel;

// A wavy stroke across a 1920x1080 canvas, a pen-up every 50 points.
StrokeList drawing(int points)
{
    StrokeList strokes;
    for (int i = 0; i < points; ++i) {
        if (i % 50 == 49) {
            strokes.push_back(std::nullopt);
            continue;
        }
        const double x = 40 + (i * 7) % 1840, y = 540 + 400 * std::sin(i / 30.0);
        strokes.push_back(StrokePoint{{x, y}, strokePaint(i % 200 > 180, QColor(0xF4, 0x43, 0x36), 5)});
    }
    return strokes;
}

// Every point of a drawing of n points, painted as the canvas paints it.
void incremental(benchmark::State &state)
{
    const StrokeList all = drawing(int(state.range(0)));
    for (auto _ : state) {
        AnnotationPainter painter;
        painter.setSize({1920, 1080});
        StrokeList growing;
        for (const StrokeEntry &entry : all) {
            growing.push_back(entry);
            benchmark::DoNotOptimize(painter.sync(growing));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same points with the whole list painted again at each one.
void fullRepaint(benchmark::State &state)
{
    const StrokeList all = drawing(int(state.range(0)));
    QImage layer(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        StrokeList growing;
        for (const StrokeEntry &entry : all) {
            growing.push_back(entry);
            layer.fill(Qt::transparent);
            QPainter painter(&layer);
            AnnotationPainter::paintAll(painter, growing);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(incremental)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(fullRepaint)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
