// The annotation canvas with its toolbar, through real pointer input: the
// action of every tool, the width highlights, dragging the toolbar within the
// window, drawing, and minimising to a (fake) tray and back. Screenshots of
// the window at both sizes and text scales.
#include "annotation_fakes.h"
#include "quick_find.h"
#include "screenshots.h"
#include "test_program.h"
#include "test_support.h"

#include "ui/annotation/annotation_surface.h"
#include "ui/annotation/draggable_toolbar_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::FakeTracker;
using test::FakeTray;
using test::FakeWindowController;

// The pixel checks below compare drawn pixels with these values by equality, so both colours are
// opaque and a blended edge pixel would not match.
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kBlue(0x21, 0x96, 0xF3);

// Loads the real canvas in a window and gives it fakes for the window controller, the tray and the
// tracker. Tests act through pointer input and then read the surface's state or the fakes'
// counters. Each test gets a new fixture, so strokes, toolbar position and counts start afresh.
class AnnotationCanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The import path, the provided objects and the initial properties all have to be in place
        // before setSource, which creates the root object at once and applies the initial
        // properties while doing so.
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        test::TestProgram::instance().provideTo(view.engine());
        view.setInitialProperties({{"controller", QVariant::fromValue<QObject *>(&controller)},
                                   {"tray", QVariant::fromValue<QObject *>(&tray)},
                                   {"eventTracker", QVariant::fromValue<QObject *>(&tracker)}});
        // The root item follows the window's size, so the canvas is 1024 by 768 here and window
        // coordinates can be used as canvas coordinates.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1024, 768);
        view.setColor(QColor(0x33, 0x33, 0x33));
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ui/annotation/AnnotationCanvas.qml")));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with canvas or
        // surface still null.
        ASSERT_EQ(view.status(), QQuickView::Ready) << qPrintable(view.errors().value(0).toString());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        canvas = view.rootObject();
        surface = qobject_cast<AnnotationSurface *>(item("annotationSurface"));
        ASSERT_TRUE(surface);
    }

    // Looks the item up anew on each call and gives null for one that is not shown; the tests use
    // that to check that the toolbar is gone while the notice is up.
    QQuickItem *item(const char *name) { return test::findShownBelow(canvas, QString::fromLatin1(name)); }
    // Middle of the item in window coordinates, at the toolbar's present position. A missing item
    // records a failure and gives a null point, which QTest would take for the window's centre.
    QPoint centre(const char *name)
    {
        QQuickItem *it = item(name);
        EXPECT_TRUE(it) << name;
        return it ? it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint() : QPoint();
    }
    void tap(const char *name) { QTest::mouseClick(&view, Qt::LeftButton, {}, centre(name)); }
    // Needs an item that is shown.
    bool selected(const char *name) { return item(name)->property("selected").toBool(); }
    // Presses, moves in equal steps and releases. Multiplying before dividing keeps rounding from
    // adding up: from x 300 to 600 in 8 steps, the first move goes to 300 + 37.5, rounded to 338,
    // and the last exactly to 600.
    void drag(QPoint from, QPoint to, int steps = 8)
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(&view, from + (to - from) * i / steps);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }

    // The fakes are declared before the view, so they are destroyed after it and the canvas never
    // outlives the objects it points to.
    FakeWindowController controller;
    FakeTray tray;
    FakeTracker tracker;
    QQuickView view;
    // Both point into the view's item tree and are not owned here.
    QQuickItem *canvas = nullptr;
    AnnotationSurface *surface = nullptr;
};

// Each tool from a state where it makes a difference: what it sets, what it
// tracks, and which buttons are highlighted afterwards.
TEST_F(AnnotationCanvasTest, ToolActions)
{
    // The Before fields are set on the surface ahead of the tap; the rest is what must hold after
    // it. A null event means that nothing may be tracked.
    struct Row {
        const char *button;
        bool eraserBefore;
        qreal widthBefore;
        bool eraser;
        QColor color;
        qreal width;
        bool clears;
        const char *event;
    };
    // The Before values differ from the result wherever the tool should change something. Picking
    // blue with the eraser on must switch back to the pen and track the pen's event, while a
    // stroke width or the trash must leave the eraser on.
    const Row rows[] = {
        {"annotation_pen", true, 2, false, kRed, 2, false, "click_pen/annotation"},
        {"annotation_eraser", false, 5, true, kRed, 5, false, "click_eraser/annotation"},
        {"annotation_trash", true, 2, true, kRed, 2, true, "click_clean/annotation"},
        {"annotation_color_blue", true, 12, false, kBlue, 12, false, "click_pen/annotation"},
        {"annotation_stroke_medium", true, 2, true, kRed, 5, false, nullptr},
        {"annotation_stroke_thick", false, 2, false, kRed, 12, false, nullptr},
        {"annotation_stroke_thin", false, 12, false, kRed, 2, false, nullptr},
    };
    // All rows share one surface, so pen, width and eraser are set again for each.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.button);
        surface->setPenColor(kRed);
        surface->setStrokeWidth(row.widthBefore);
        surface->setEraser(row.eraserBefore);
        // Leaves something on the surface, whether pen or eraser is on, so that an entry count of
        // zero can only come from the tap.
        surface->addPoint({300, 300});
        surface->addPoint({400, 300});
        surface->endStroke();
        // Drops what was tracked earlier, so that the list below holds the events of this tap
        // alone.
        tracker.events.clear();

        tap(row.button);
        // This is the laid-out width of the item, not the stroke width.
        ASSERT_TRUE(test::waitFor([&] { return surface->width() > 0; }));
        EXPECT_EQ(surface->eraser(), row.eraser);
        EXPECT_EQ(surface->penColor(), row.color);
        EXPECT_EQ(surface->strokeWidth(), row.width);
        // Compares two truth values: the surface must be empty exactly when the row says that the
        // tool clears.
        EXPECT_EQ(surface->entryCount() == 0, row.clears);
        // The whole list is compared, so an event sent twice fails as well as a missing one.
        EXPECT_EQ(tracker.events, row.event ? QStringList{QString::fromLatin1(row.event)} : QStringList{});
        // The marks follow the state at once.
        EXPECT_EQ(selected("annotation_pen"), !row.eraser);
        EXPECT_EQ(selected("annotation_eraser"), row.eraser);
        EXPECT_FALSE(selected("annotation_trash"));
        EXPECT_EQ(selected("annotation_stroke_thin"), row.width == 2);
        EXPECT_EQ(selected("annotation_stroke_medium"), row.width == 5);
        EXPECT_EQ(selected("annotation_stroke_thick"), row.width == 12);
    }
    // Only the exact widths are highlighted.
    surface->setStrokeWidth(3);
    for (const char *width : {"annotation_stroke_thin", "annotation_stroke_medium", "annotation_stroke_thick"})
        EXPECT_FALSE(selected(width)) << width;
    // The chosen colour dot carries the ring; the next stroke is drawn in it.
    EXPECT_TRUE(item("annotation_color_blue")->property("selected").toBool());
    // The rows set the pen back to red through the surface, yet the ring is expected on blue, the
    // last dot tapped. The tap that follows makes the pen itself blue again.
    EXPECT_FALSE(item("annotation_color_red")->property("selected").toBool());
    tap("annotation_color_blue");
    surface->clear();
    drag({500, 400}, {700, 400});
    // Two points and the pen-up marker are the least that a drawn stroke can leave.
    ASSERT_GE(surface->entryCount(), 3);
    // The middle of the horizontal drag from x 500 to 700, well away from the stroke's ends.
    EXPECT_EQ(surface->layer().pixelColor(600, 400), kBlue);
}

TEST_F(AnnotationCanvasTest, DrawingAndWhatDoesNotDraw)
{
    // Press and release at one point, on the canvas and clear of the toolbar.
    QTest::mouseClick(&view, Qt::LeftButton, {}, {500, 500});
    EXPECT_EQ(surface->entryCount(), 0) << "a press without movement adds nothing";
    drag({300, 200}, {600, 200});
    const int afterStroke = surface->entryCount();
    ASSERT_GE(afterStroke, 3);
    EXPECT_FALSE(surface->strokes().back().has_value()) << "the stroke ends with a pen-up marker";
    EXPECT_EQ(surface->layer().pixelColor(450, 200), kRed);
    // A drag that starts on the toolbar moves the toolbar and draws nothing.
    drag(centre("annotation_stroke_thick"), centre("annotation_stroke_thick") + QPoint(200, 40));
    EXPECT_EQ(surface->entryCount(), afterStroke);
    // 2 is the width the surface starts with; a tap on this button would have made it 12.
    EXPECT_EQ(surface->strokeWidth(), 2) << "a drag is not a tap";
    // The holder starts at (0, 0), so its position equals the drag's distance, with one pixel
    // allowed for rounding.
    EXPECT_NEAR(item("annotationToolbarHolder")->x(), 200, 1);
    EXPECT_NEAR(item("annotationToolbarHolder")->y(), 40, 1);
}

// The clamp keeps the toolbar inside the area; a toolbar taller than the area
// dragged downwards stands with its bottom on the area's bottom.
TEST(DraggableToolbarState, Clamp)
{
    // The area is 800 by 600. The furthest left position is 800 - 52 = 748 and the furthest top is
    // 600 - 300 = 300. For a toolbar 700 high the limit is 600 - 700 = -100, which is where a
    // downward drag puts it, while an upward drag stops at 0.
    const struct {
        QPointF start;
        QPointF travel;
        QSizeF toolbar;
        QPointF expected;
    } rows[] = {
        {{0, 0}, {100, 50}, {52, 300}, {100, 50}},        // inside: as moved
        {{0, 0}, {5000, 0}, {52, 300}, {748, 0}},         // right edge
        {{400, 100}, {-900, 0}, {52, 300}, {0, 100}},     // left edge
        {{0, 0}, {0, 5000}, {52, 300}, {0, 300}},         // bottom edge
        {{0, 200}, {0, -900}, {52, 300}, {0, 0}},         // top edge
        {{0, 0}, {-10, -10}, {52, 300}, {0, 0}},          // a corner
        {{0, 0}, {0, 10}, {52, 700}, {0, -100}},          // taller than the area, downwards
        {{0, 0}, {0, -10}, {52, 700}, {0, 0}},            // taller than the area, upwards
        {{0, 0}, {10, 0}, {900, 100}, {-100, 0}},         // wider than the area, to the right
    };
    for (const auto &row : rows) {
        DraggableToolbarState state;
        state.setArea({800, 600});
        // The second size must be ignored; if it counted, the right edge would be at 100 - 52 = 48
        // instead of 748.
        state.setArea({100, 100}); // taken once
        // A start at the origin needs no first pan, as a new state already stands there.
        if (!row.start.isNull()) {
            state.panStart({10, 10});
            state.panUpdate(QPointF(10, 10) + row.start, row.toolbar);
        }
        // A second pan begins from the position already reached. With start (400, 100) and travel
        // (-900, 0) the sum is (-500, 100), which is clamped to (0, 100). Only the distance from
        // the pan's start counts, so the point (10, 10) cancels out.
        state.panStart({10, 10});
        state.panUpdate(QPointF(10, 10) + row.travel, row.toolbar);
        EXPECT_EQ(QPointF(state.left(), state.top()), row.expected)
            << row.travel.x() << "," << row.travel.y() << " " << row.toolbar.height();
    }
}

TEST_F(AnnotationCanvasTest, DraggingBeyondTheEdgesStopsFlush)
{
    QQuickItem *holder = item("annotationToolbarHolder");
    // The grip lies inside the toolbar, so pulling it into the window's corner would push the
    // toolbar's far edges outside. It is looked up again for the way back because the toolbar has
    // moved by then.
    const QPoint grip = centre("annotation_trash");
    drag(grip, QPoint(view.width() - 1, view.height() - 1));
    // Compared exactly, since the clamp and not the pointer decides the position.
    EXPECT_EQ(holder->x(), view.width() - holder->width());
    EXPECT_EQ(holder->y(), view.height() - holder->height());
    // (QTest takes the point (0, 0) for the window's centre.)
    drag(centre("annotation_trash"), QPoint(1, 1));
    EXPECT_EQ(holder->x(), 0);
    EXPECT_EQ(holder->y(), 0);
}

TEST_F(AnnotationCanvasTest, MinimiseToTrayAndBack)
{
    drag({300, 200}, {600, 300});
    const int entries = surface->entryCount();
    // QImage shares its data until one side is changed, so this keeps the picture as it is now;
    // the later comparison is by content.
    const QImage before = surface->layer();

    tap("annotation_minimize");
    EXPECT_EQ(tray.icons, 1);
    EXPECT_TRUE(tray.lastSource.endsWith(QStringLiteral("assets/images/ic_logo_quorvel_icon.ico")));
    // The icon is checked right after the tap, but hiding may come later, so it is waited for.
    ASSERT_TRUE(test::waitFor([&] { return controller.hidden == 1; }));
    // The test hides and shows the view itself, around the calls that the controller counts.
    view.hide();

    Q_EMIT tray.trayEvent(QStringLiteral("double"));
    EXPECT_EQ(controller.shown, 0) << "only a click brings it back";
    Q_EMIT tray.trayEvent(QStringLiteral("click"));
    EXPECT_EQ(controller.shown, 1);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(surface->entryCount(), entries);
    EXPECT_EQ(surface->layer(), before) << "every stroke is still there";
    EXPECT_EQ(tray.icons, 1) << "the icon stays after the window is back";

    tap("annotation_minimize");
    EXPECT_EQ(tray.icons, 1) << "minimising again replaces the icon";
    // icons is the number present now and created the running total: two were made and one is
    // left.
    EXPECT_EQ(tray.created, 2);
    ASSERT_TRUE(test::waitFor([&] { return controller.hidden == 2; }));

    // close is called by name on the root object; the two counts below show that it ran.
    QMetaObject::invokeMethod(canvas, "close");
    EXPECT_EQ(tray.icons, 0) << "close removes the icon";
    EXPECT_EQ(controller.closed, 1);
}

TEST_F(AnnotationCanvasTest, WithoutATrayTheWindowHidesAfterSayingHowToBringItBack)
{
    tray.available = false;
    // Short enough to wait for, yet long enough for the checks made while the notice is still up.
    canvas->setProperty("noTrayNoticeMs", 400);
    drag({300, 200}, {600, 300});
    const QImage before = surface->layer();
    // The string form is needed because the signal is looked up by name on a QQuickItem pointer,
    // whose C++ type has no such member.
    QSignalSpy failed(canvas, SIGNAL(trayMinimizeFailed()));
    tap("annotation_minimize");
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(tray.icons, 0);
    // The pointer is kept because item() finds nothing once the notice is hidden, and the checks
    // below need the item in both states.
    QQuickItem *notice = item("annotationNoTrayNotice");
    ASSERT_TRUE(notice);
    EXPECT_EQ(item("annotationNoTrayText")->property("text").toString(),
              "The annotation window is hidden. To show it again, tap the annotation button on the sharing page.");
    EXPECT_EQ(controller.hidden, 0) << "the notice is read first";
    EXPECT_FALSE(item("annotationToolbarHolder")) << "nothing covers the notice";
    ASSERT_TRUE(test::waitFor([&] { return controller.hidden == 1; }));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(item("annotationToolbarHolder"));

    // The main window's annotation button shows the same window, drawing kept.
    controller.show();
    EXPECT_EQ(surface->layer(), before);
    tap("annotation_minimize"); // a second time: the same
    EXPECT_TRUE(notice->isVisible());
    ASSERT_TRUE(test::waitFor([&] { return controller.hidden == 2; }));
    QMetaObject::invokeMethod(canvas, "close");
    EXPECT_EQ(controller.closed, 1);
}

TEST_F(AnnotationCanvasTest, Screenshots)
{
    surface->setStrokeWidth(5);
    drag({200, 150}, {420, 260});
    // The items are looked up inside the callback, for the layout then in force. A failed ASSERT
    // there leaves only the callback, not the test.
    test::forEachScreenshotLayout(&view, [&](const QString &suffix) {
        QQuickItem *bar = item("annotationToolbar");
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->width(), 52);
        for (const char *button : {"annotation_pen", "annotation_close", "annotation_color_white"}) {
            QQuickItem *it = item(button);
            ASSERT_TRUE(it) << button;
            EXPECT_FALSE(it->property("label").toString().isEmpty()) << button;
        }
        test::saveScreenshot(&view, QStringLiteral("annotation_window") + suffix);
    });
    // The notice of a desktop without a tray.
    tray.available = false;
    // Ten minutes, so that the notice does not run out while the screenshots are taken.
    canvas->setProperty("noTrayNoticeMs", 600000);
    tap("annotation_minimize");
    test::forEachScreenshotLayout(&view, [&](const QString &suffix) {
        QQuickItem *notice = item("annotationNoTrayNotice");
        ASSERT_TRUE(notice);
        // The notice must fit the window's width in every layout.
        EXPECT_GE(notice->x(), 0);
        EXPECT_LE(notice->x() + notice->width(), view.width());
        test::saveScreenshot(&view, QStringLiteral("annotation_no_tray_notice") + suffix);
    });
}

} // namespace
} // namespace quorvel

namespace quorvel {
namespace {

// Qt's message handler is a plain function pointer and cannot capture anything, so the messages
// are collected in a global.
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message) { g_messages << message; }

// The system tray as the annotation window uses it: the platform module loads,
// and where the platform has no tray (offscreen here) no icon is made, so the
// canvas keeps its window shown.
TEST(AnnotationSystemTray, WithoutATrayHostMakesNoIcon)
{
    // Declared before the component and the tray object, so the engine is destroyed last.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ui/annotation/AnnotationSystemTray.qml")));
    // The caller owns what create() returns; on a load error it is null and errorString() holds
    // the reason.
    std::unique_ptr<QObject> tray(component.create());
    ASSERT_TRUE(tray) << qPrintable(component.errorString());
    g_messages.clear();
    // Installed only around createIcon, so only messages from that time are kept, and put back
    // before any check can report.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    QVariant made;
    // Untyped QML functions take and return QVariant, so the arguments have to be passed as that
    // type.
    QMetaObject::invokeMethod(tray.get(), "createIcon", Q_RETURN_ARG(QVariant, made),
                              Q_ARG(QVariant, QStringLiteral("qrc:/assets/images/ic_logo_quorvel_icon.ico")));
    qInstallMessageHandler(previous);
    EXPECT_FALSE(made.toBool());
    EXPECT_EQ(tray->property("iconsCreated").toInt(), 0);
    EXPECT_FALSE(g_messages.join('\n').contains("cannot be used")) << qPrintable(g_messages.join('\n'));
    QVariant destroyed;
    QMetaObject::invokeMethod(tray.get(), "destroyIcon", Q_RETURN_ARG(QVariant, destroyed));
    // Removing the icon reports success even though none was made.
    EXPECT_TRUE(destroyed.toBool());
}

} // namespace
} // namespace quorvel
