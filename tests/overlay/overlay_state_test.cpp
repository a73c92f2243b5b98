// The overlay annotation canvas's state: the window sizes of shrink and
// expand at several device pixel ratios (2.5 among them), the layout switch
// after the resize settles, the pop-up bubbles (open, replace, choose, close
// on every metrics change), and the bubble's outline.
#include "../presentation/presentation_support.h"
#include "base/event_tracking.h"
#include "fake_overlay_window.h"
#include "test_support.h"
#include "ui/annotation/overlay/bubble_painter.h"
#include "ui/annotation/overlay/overlay_annotation_canvas_state.h"
#include "ui/annotation/overlay/overlay_window.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace quorvel;
using Popup = OverlayAnnotationCanvasState::Popup;

namespace {

// Runs the event loop past the state's settle delay: any step it delayed has
// run (or been dropped) once this returns.
void passSettleDelay()
{
    bool passed = false;
    QTimer::singleShot(2 * OverlayAnnotationCanvasState::kResizeSettleMs, [&] { passed = true; });
    ASSERT_TRUE(test::waitFor([&] { return passed; }));
}

class OverlayState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tracker.setTelemetryClient(events);
        state.attachCanvas();
    }

    test::FakeOverlayWindow window;
    std::shared_ptr<test::EventRecorder> events = std::make_shared<test::EventRecorder>();
    EventTracker tracker{nullptr};
    OverlayAnnotationCanvasState state{window, tracker};
};

} // namespace

TEST(OverlaySizes, ShrunkAndExpandedSizesFollowTheRatioAndTheDesktopClampsToTheScreen)
{
    struct Case {
        qreal ratio;
        QSize shrunk;          // physical pixels asked of the window
        QSize shrunkLogical;   // what a desktop window takes
        QSize screen;          // logical
        QSize expandedLogical; // 5000 x 3000 physical on that screen
    } cases[] = {
        {1.0, {78, 104}, {78, 104}, {1920, 1080}, {1920, 1080}},
        {1.25, {97, 130}, {78, 104}, {1536, 864}, {1536, 864}},
        {1.75, {136, 182}, {78, 104}, {2560, 1440}, {2560, 1440}},
        {2.0, {156, 208}, {78, 104}, {1920, 1080}, {1920, 1080}},
        {2.5, {195, 260}, {78, 104}, {1536, 864}, {1536, 864}},
        {2.5, {195, 260}, {78, 104}, {4000, 2000}, {2000, 1200}}, // smaller than the screen
        {3.0, {234, 312}, {78, 104}, {1280, 720}, {1280, 720}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(shrunkOverlaySize(c.ratio), c.shrunk);
        EXPECT_EQ(desktopOverlayLogicalSize(c.shrunk, c.ratio, c.screen), c.shrunkLogical);
        EXPECT_EQ(desktopOverlayLogicalSize(kExpandedOverlaySize, c.ratio, c.screen), c.expandedLogical);
    }
}

TEST_F(OverlayState, ShrinkResizesAtOnceThenCollapsesAndExpandCollapsesBackThenResizes)
{
    state.showPopup(Popup::Width, {100, 400}, 60, 100);
    state.shrink();
    EXPECT_EQ(window.resizes, (std::vector<QSize>{{195, 260}}));
    EXPECT_EQ(state.popup(), Popup::None);
    EXPECT_FALSE(state.collapsed()); // until the resize has settled
    ASSERT_TRUE(test::waitFor([&] { return state.collapsed(); }));

    state.expand();
    EXPECT_TRUE(state.collapsed());
    ASSERT_TRUE(test::waitFor([&] { return window.resizes.size() == 2; }));
    EXPECT_FALSE(state.collapsed());
    EXPECT_EQ(window.resizes.back(), QSize(5000, 3000));

    // A canvas gone before the delay ends changes nothing any more.
    state.shrink();
    state.detachCanvas();
    ASSERT_NO_FATAL_FAILURE(passSettleDelay());
    EXPECT_FALSE(state.collapsed());
    state.attachCanvas();
    ASSERT_NO_FATAL_FAILURE(passSettleDelay());
    EXPECT_FALSE(state.collapsed());
}

TEST_F(OverlayState, OneBubbleAtATimeAboveItsAnchorClosedByEveryChoiceAndMetricsChange)
{
    // Pen while erasing: the colour bubble over the pen, "click_pen", the pen.
    state.tapEraser();
    ASSERT_TRUE(state.eraser());
    state.tapPen({200, 400}, 60);
    EXPECT_FALSE(state.eraser());
    EXPECT_EQ(state.popup(), Popup::Colour);
    EXPECT_EQ(state.popupPosition(), QPointF(200 - 85, 400 - 60 - 25));

    // The width bubble replaces it.
    state.tapWidth({320, 400}, 60);
    EXPECT_EQ(state.popup(), Popup::Width);
    EXPECT_EQ(state.popupPosition(), QPointF(320 - 50, 315));
    state.chooseWidth(5);
    EXPECT_EQ(state.popup(), Popup::None);
    EXPECT_EQ(state.widthName(), "medium");

    state.tapPen({200, 400}, 60);
    state.chooseColour(QColor("#2196F3"));
    EXPECT_EQ(state.popup(), Popup::None);
    EXPECT_EQ(state.penColor(), QColor("#2196F3"));

    // The window's metrics change (a resize): the bubble closes.
    state.tapPen({200, 400}, 60);
    Q_EMIT window.metricsChanged();
    EXPECT_EQ(state.popup(), Popup::None);

    // Gone: the bubble closes and the metrics are no longer watched.
    state.tapWidth({320, 400}, 60);
    state.detachCanvas();
    EXPECT_EQ(state.popup(), Popup::None);
    state.showPopup(Popup::Width, {320, 400}, 60, 100);
    Q_EMIT window.metricsChanged();
    EXPECT_EQ(state.popup(), Popup::Width);

    state.tapTrash();
    EXPECT_EQ(events->names(), (QStringList{"click_eraser", "click_pen", "click_pen", "click_pen", "click_clean"}));
    for (const auto &event : events->events)
        EXPECT_EQ(event.properties.value("category").toString(), "annotation") << event.name.toStdString();
}

TEST_F(OverlayState, WidthIconNamesOnlyTheExactWidths)
{
    const std::pair<qreal, const char *> cases[] = {
        {2, "thin"}, {5, "medium"}, {12, "thick"}, {2.5, "thick"}, {4.99, "thick"}};
    for (const auto &[width, name] : cases) {
        state.chooseWidth(width);
        EXPECT_EQ(state.widthName(), name) << width;
    }
}

TEST(BubblePath, BodyAboveAPointerAtTheBottomCentre)
{
    for (const QSizeF size : {QSizeF(170, 64), QSizeF(158, 64), QSizeF(252, 64)}) {
        SCOPED_TRACE(size.width());
        const QPainterPath path = bubblePath(size);
        const qreal w = size.width();
        EXPECT_EQ(path.boundingRect(), QRectF(QPointF(0, 0), size));
        // The tip is the lowest point, at the middle.
        bool tip = false;
        for (int i = 0; i < path.elementCount(); ++i)
            tip = tip || QPointF(path.elementAt(i)) == QPointF(w / 2, 64);
        EXPECT_TRUE(tip);
        // Body from y = 0 to 54; below it only the pointer.
        EXPECT_TRUE(path.contains(QPointF(30, 53)));
        EXPECT_FALSE(path.contains(QPointF(30, 56)));
        EXPECT_TRUE(path.contains(QPointF(w / 2, 62)));
        EXPECT_FALSE(path.contains(QPointF(w / 2 + 9, 62)));
        // Rounded corners: the very corner lies outside.
        EXPECT_FALSE(path.contains(QPointF(1, 1)));
        EXPECT_FALSE(path.contains(QPointF(w - 1, 1)));
    }
}
