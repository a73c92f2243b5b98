// The overlay annotation window as the program starts it: from its own
// command-line switch (its uncaught errors captured, not logged), on a screen with a device pixel ratio of 2.5 and on one
// of 1. Its toolbar's buttons shrink it to the pen button and expand it to the
// screen again, open and close the bubbles and choose in them; a drag on the
// canvas adds to the stroke list. Screenshots (expanded, with each bubble,
// shrunk) at 640x480 and 1024x768, text scale 1 and 2, go to the build's
// artifact folder (copies in docs/images), drawn over the wallpaper as the
// overlay stands over a screen.
#include "app/command_line.h"
#include "app/overlay_annotation_start.h"
#include "app/startup.h"
#include "app/startup_services.h"
#include "base/app_instance_id.h"
#include "base/display_code_store.h"
#include "base/eula_preference.h"
#include "base/event_tracking.h"
#include "base/preferences.h"
#include "base/uncaught_errors.h"
#include "log_capture.h"
#include "quick_find.h"
#include "screenshots.h"
#include "test_program.h"
#include "test_support.h"
#include "ui/annotation/annotation_surface.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorvel;
using Popup = OverlayAnnotationCanvasState::Popup;

namespace {

// Before the application exists: the offscreen platform with two screens,
// "plain" at a device pixel ratio of 1 and "dense" at 2.5 (Qt 6.4's offscreen
// platform ignores the file's own "dpr", so the ratio is Qt's per-screen
// scale factor). Window-system events are delivered at once, so no late
// resize event closes a bubble a test has just opened.
const bool platformChosen = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVEL_OVERLAY_SCREENS);
    qputenv("QT_SCREEN_SCALE_FACTORS", "plain=1;dense=2.5");
    return true;
}();

QScreen *screenNamed(const char *name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name))
            return screen;
    }
    return nullptr;
}

class OverlayWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        overlay = std::make_unique<OverlayAnnotationStart>(tracker);
        ASSERT_TRUE(overlay->start([](QQmlEngine *engine) { test::TestProgram::instance().provideTo(engine); }));
        window = overlay->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override { overlay.reset(); }

    // Moves the window to the top-left corner of that screen and expands it.
    void moveTo(QScreen *screen)
    {
        ASSERT_TRUE(screen);
        window->setScreen(screen);
        window->setPosition(screen->availableGeometry().topLeft());
        overlay->overlayWindow().resize(kExpandedOverlaySize.width(), kExpandedOverlaySize.height());
        ASSERT_TRUE(test::waitFor([&] { return window->size() == screen->availableGeometry().size(); }))
            << window->width() << "x" << window->height();
    }

    QQuickItem *shown(const char *name) { return test::findShown(window, QString::fromLatin1(name)); }

    void click(const char *name)
    {
        QQuickItem *item = nullptr;
        ASSERT_TRUE(test::waitFor([&] { return (item = shown(name)) != nullptr; })) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, from + (to - from) * step / 10);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    }

    AnnotationSurface *surface()
    {
        return qobject_cast<AnnotationSurface *>(test::findShownBelow(window->contentItem(),
                                                                      QStringLiteral("overlayAnnotationSurface")));
    }

    OverlayAnnotationCanvasState &state() { return overlay->state(); }

    // The window over the wallpaper, as the overlay stands over a screen.
    void saveOverWallpaper(const QString &name)
    {
        const QImage overlayImage = window->grabWindow();
        ASSERT_FALSE(overlayImage.isNull());
        const QImage wallpaper(QStringLiteral(":/assets/images/ic_wallpaper.png"));
        ASSERT_FALSE(wallpaper.isNull());
        QImage picture(overlayImage.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&picture);
        painter.drawImage(picture.rect(), wallpaper);
        painter.drawImage(0, 0, overlayImage);
        painter.end();
        const QString folder = test::screenshotFolder();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    EventTracker tracker{nullptr};
    std::unique_ptr<OverlayAnnotationStart> overlay;
    QQuickWindow *window = nullptr;
};

} // namespace

TEST(OverlaySwitch, TheSwitchStartsTheOverlayWindowAndTakesOnlyQtOptions)
{
    EXPECT_EQ(parseWindowArguments({kOverlayAnnotationSwitch}).kind, WindowArguments::Kind::OverlayWindow);
    EXPECT_TRUE(checkCommandLine({kOverlayAnnotationSwitch}).ok);
    EXPECT_TRUE(checkCommandLine({kOverlayAnnotationSwitch, "-platform", "offscreen"}).ok);
    EXPECT_FALSE(checkCommandLine({kOverlayAnnotationSwitch, "--profiles", "p.json"}).ok);
    EXPECT_FALSE(checkCommandLine({kOverlayAnnotationSwitch, "quorvel:x"}).ok);
    EXPECT_FALSE(checkCommandLine({"quorvel:x", kOverlayAnnotationSwitch}).ok);

    StandInStartupServices services;
    EventTracker tracker(nullptr);
    AppStartup startup({services, tracker, Preferences::instance(), EulaPreference::instance(),
                        AppInstanceId::instance(), DisplayCodeStore::instance(), QString(), QString()});
    ASSERT_TRUE(startup.startApp({kOverlayAnnotationSwitch}, productionFlavor()));
    EXPECT_EQ(startup.engine(), nullptr); // no main window, no composition
    EXPECT_EQ(startup.composition(), nullptr);
    ASSERT_TRUE(startup.overlay());
    QQuickWindow *window = startup.overlay()->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Annotation App");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
    // Expanded to 5000 x 3000, which the desktop cuts to the screen.
    EXPECT_TRUE(test::waitFor([&] { return window->size() == window->screen()->availableGeometry().size(); }))
        << window->width() << "x" << window->height();

    // Its uncaught errors become crash reports, with no log line.
    struct Sink : CrashReportSink {
        void captureCrashReport(const QString &error, const QString &) override { errors << error; }
        QStringList errors;
    } sink;
    setCrashReportSink(&sink);
    test::LogCapture log;
    runGuarded([] { throw std::runtime_error("overlay failure"); });
    EXPECT_EQ(sink.errors, QStringList{"overlay failure"});
    EXPECT_FALSE(log.messages().contains("Unhandled exception"));
    setUncaughtErrorLogging(true);
    setCrashReportSink(nullptr);
}

TEST_F(OverlayWindowTest, ShrinksToThePenButtonAndExpandsAtARatioOf2Point5KeepingTheStrokes)
{
    QScreen *dense = screenNamed("dense");
    ASSERT_NO_FATAL_FAILURE(moveTo(dense));
    ASSERT_DOUBLE_EQ(window->devicePixelRatio(), 2.5);

    // A drag on the canvas adds points and a pen-up marker.
    AnnotationSurface *canvas = surface();
    ASSERT_TRUE(canvas);
    drag({200, 200}, {400, 300});
    ASSERT_TRUE(test::waitFor([&] { return canvas->entryCount() > 2; }));
    const int entries = canvas->entryCount();
    EXPECT_FALSE(canvas->strokes().back().has_value()); // ends with a pen-up marker

    // Shrink: 195 x 260 physical pixels, 78 x 104 logical, the pen button.
    click("overlayShrinkButton");
    ASSERT_TRUE(test::waitFor([&] { return window->size() == QSize(78, 104); }));
    EXPECT_EQ(window->size() * window->devicePixelRatio(), QSize(195, 260));
    ASSERT_TRUE(test::waitFor([&] { return shown("overlayCollapsedButton") != nullptr; }));
    EXPECT_EQ(shown("overlayToolbar"), nullptr);

    // Expand: the screen again, the toolbar and the same strokes.
    click("overlayExpandButton");
    ASSERT_TRUE(test::waitFor([&] { return window->size() == dense->availableGeometry().size(); }));
    ASSERT_TRUE(test::waitFor([&] { return shown("overlayToolbar") != nullptr; }));
    EXPECT_EQ(shown("overlayCollapsedButton"), nullptr);
    EXPECT_EQ(canvas->entryCount(), entries);

    // Trash empties the list.
    click("overlayTrashButton");
    EXPECT_TRUE(test::waitFor([&] { return canvas->entryCount() == 0; }));
}

TEST_F(OverlayWindowTest, BubblesOpenAboveTheirButtonsAndTheirChoicesSetThePen)
{
    ASSERT_NO_FATAL_FAILURE(moveTo(screenNamed("plain")));
    AnnotationSurface *canvas = surface();
    ASSERT_TRUE(canvas);

    // The colour bubble stands above the pen; blue is chosen and drawn with.
    click("overlayPenButton");
    QQuickItem *bubble = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (bubble = shown("overlayColourPopup")) != nullptr; }));
    QQuickItem *pen = shown("overlayPenButton");
    const QPointF penTopLeft = pen->mapToScene(QPointF(0, 0));
    EXPECT_EQ(bubble->mapToScene(QPointF(0, 0)), penTopLeft - QPointF(85, 60 + 25));
    EXPECT_EQ(bubble->height(), 64);
    click("annotation_color_blue");
    ASSERT_TRUE(test::waitFor([&] { return shown("overlayColourPopup") == nullptr; }));
    EXPECT_EQ(canvas->penColor(), QColor("#2196F3"));
    drag({100, 100}, {300, 120});
    ASSERT_TRUE(test::waitFor([&] { return canvas->entryCount() > 2; }));
    ASSERT_TRUE(canvas->strokes().front().has_value());
    EXPECT_EQ(canvas->strokes().front()->paint.color, QColor("#2196F3"));

    // The width bubble replaces the colour bubble; thick is chosen.
    click("overlayPenButton");
    ASSERT_TRUE(test::waitFor([&] { return shown("overlayColourPopup") != nullptr; }));
    click("overlayWidthButton");
    ASSERT_TRUE(test::waitFor([&] { return shown("overlayWidthPopup") != nullptr; }));
    EXPECT_EQ(shown("overlayColourPopup"), nullptr);
    click("overlayWidth_thick");
    ASSERT_TRUE(test::waitFor([&] { return shown("overlayWidthPopup") == nullptr; }));
    EXPECT_EQ(canvas->strokeWidth(), 12);

    // A resize of the window closes an open bubble.
    click("overlayWidthButton");
    ASSERT_TRUE(test::waitFor([&] { return shown("overlayWidthPopup") != nullptr; }));
    window->resize(window->width() - 10, window->height() - 10);
    EXPECT_TRUE(test::waitFor([&] { return shown("overlayWidthPopup") == nullptr; }));

    // The eraser: the pen circle empties; the pen takes it back.
    click("overlayEraserButton");
    ASSERT_TRUE(test::waitFor([&] { return canvas->eraser(); }));
    click("overlayPenButton");
    EXPECT_TRUE(test::waitFor([&] { return !canvas->eraser() && state().popup() == Popup::Colour; }));
}

TEST_F(OverlayWindowTest, Screenshots)
{
    ASSERT_NO_FATAL_FAILURE(moveTo(screenNamed("plain")));
    drag({120, 120}, {400, 200});
    const auto shoot = [&](const QString &suffix) {
        state().closePopup();
        ASSERT_TRUE(test::waitFor([&] { return shown("overlayToolbar") != nullptr; }));
        saveOverWallpaper(QStringLiteral("overlay_annotation") + suffix);
        click("overlayPenButton");
        ASSERT_TRUE(test::waitFor([&] { return shown("overlayColourPopup") != nullptr; }));
        saveOverWallpaper(QStringLiteral("overlay_annotation_colour") + suffix);
        click("overlayWidthButton");
        ASSERT_TRUE(test::waitFor([&] { return shown("overlayWidthPopup") != nullptr; }));
        saveOverWallpaper(QStringLiteral("overlay_annotation_width") + suffix);
    };
    test::forEachScreenshotLayout(window, shoot);

    // Shrunk: the window is the pen button alone. The pictures show it on a
    // screen of each size: the window is made that size again, which keeps
    // the collapsed layout.
    click("overlayShrinkButton");
    ASSERT_TRUE(test::waitFor([&] { return shown("overlayCollapsedButton") != nullptr; }));
    ASSERT_TRUE(test::waitFor([&] { return window->size() == QSize(78, 104); }));
    test::forEachScreenshotLayout(window, [&](const QString &suffix) {
        ASSERT_TRUE(shown("overlayCollapsedButton"));
        saveOverWallpaper(QStringLiteral("overlay_annotation_shrunk") + suffix);
    });
}
