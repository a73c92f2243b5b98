// Screen extension through the whole program, on an X server whose screen can
// grow: the tab is offered, Share adds a virtual monitor to the right of the
// desktop and shares it, the receiver decodes a pattern drawn only there and
// its touch lands there, and Stop removes the monitor again.
#include "whole_app_test.h"

#include "media/capture/x11_window_info.h"

#include <QRect>

#include <X11/Xlib.h>

using namespace quorvel::test;

namespace {

// The test's own connection to the program's X server.
class Screen
{
public:
    Screen() : m_display(XOpenDisplay(nullptr)) {}
    ~Screen()
    {
        if (m_window)
            XDestroyWindow(m_display, m_window);
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool open() const { return m_display; }
    QList<QRect> monitors() const { return quorvel::x11::monitors(m_display); }
    QSize framebuffer() const
    {
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(m_display, DefaultRootWindow(m_display), &root, &x, &y, &width, &height, &border, &depth);
        return QSize(int(width), int(height));
    }

    bool buttonDown() const
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask);
        return mask & Button1Mask;
    }

    // A window in one colour over the area that takes the pointer's buttons.
    void paint(const QRect &area, unsigned long rgb)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = rgb; // 24-bit TrueColor
        attributes.event_mask = ButtonPressMask;
        m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), area.x(), area.y(), unsigned(area.width()),
                                 unsigned(area.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
    }
    // Where a button went down on the window, once it has.
    std::optional<QPoint> pressed()
    {
        XEvent event;
        while (XCheckWindowEvent(m_display, m_window, ButtonPressMask, &event))
            m_pressedAt = QPoint(event.xbutton.x_root, event.xbutton.y_root);
        return m_pressedAt;
    }

private:
    Display *m_display = nullptr;
    Window m_window = 0;
    std::optional<QPoint> m_pressedAt;
};

int colourSamples(const ReceiverProcess &receiver)
{
    const QStringList lines = receiver.lines();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(QLatin1String("colour ")))
            return line->mid(7).toInt();
    }
    return 0;
}

using WholeAppExtensionRoad = WholeAppTest;

TEST_F(WholeAppExtensionRoad, ShareAVirtualScreenTheReceiverSeesAndTouchesThenStopRemovesIt)
{
    Screen screen;
    ASSERT_TRUE(screen.open());
    const QList<QRect> before = screen.monitors();
    ASSERT_EQ(before, QList<QRect>{QRect(0, 0, 1920, 1080)});

    ASSERT_NO_FATAL_FAILURE(startReceiver({QStringLiteral("--watch-colour"), QStringLiteral("00C000"),
                                           QStringLiteral("--tap-at"), QStringLiteral("0.5,0.5")},
                                          QStringLiteral(QUORVEL_MEDIA_RECEIVER_PROGRAM)));
    ASSERT_NO_FATAL_FAILURE(connectAndShare());
    AppDriver &ui = app->driver();
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("ScreenSourcePage"))) << ui.homePage().toStdString();
    // The tab is offered: a click opens its panel.
    ASSERT_TRUE(ui.waitForItem(QStringLiteral("v3_qa_select_screen_extension")));
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_select_screen_extension")));
    ASSERT_TRUE(ui.waitForItem(QStringLiteral("screenExtensionPanel")))
        << ui.saveScreenshot(QStringLiteral("wholeapp_extension_tab")).toStdString();
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_select_screen_share")));

    // One new monitor as large as the primary one, to its right; the dialog
    // closes with it and the sharing starts.
    ASSERT_TRUE(waitFor([&] { return screen.monitors().size() == 2; }, 10000));
    const QRect extended(1920, 0, 1920, 1080);
    EXPECT_EQ(screen.monitors(), (QList<QRect>{before[0], extended}));
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("SharingPage"), 20000)) << ui.homePage().toStdString();

    // A pattern drawn only on the extended screen reaches the receiver: most
    // of each frame is its colour.
    screen.paint(extended, 0x00C000);
    ASSERT_TRUE(waitFor([&] { return colourSamples(*receiver) > 960 * 540 / 2; }, 20000))
        << receiver->output().toStdString();

    // The receiver's tap in the middle of what it shows lands in the middle
    // of the extended screen.
    ASSERT_TRUE(receiver->waitForLine({QStringLiteral("tap sent")}, 20000)) << receiver->output().toStdString();
    ASSERT_TRUE(waitFor([&] { return screen.pressed().has_value(); }, 10000)) << "no touch reached the window";
    const QPoint middle(extended.x() + extended.width() / 2, extended.height() / 2);
    EXPECT_LE((*screen.pressed() - middle).manhattanLength(), 4)
        << screen.pressed()->x() << "," << screen.pressed()->y();

    // and lifts.
    EXPECT_TRUE(waitFor([&] { return !screen.buttonDown(); }, 10000)) << "the finger stays down";

    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_sharing_stop")));
    EXPECT_TRUE(receiver->waitForLine({QStringLiteral("stop-present 401")})) << receiver->output().toStdString();
    EXPECT_TRUE(waitFor([&] { return screen.monitors() == before; }, 10000));
    EXPECT_EQ(screen.framebuffer(), QSize(1920, 1080));
    EXPECT_TRUE(ui.waitForHomePage(QStringLiteral("MainPage"))) << ui.homePage().toStdString();
}

} // namespace
