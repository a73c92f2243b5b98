// The receive page in a Qt Quick window: the wait text and then the video,
// fitted without cropping; a multicast stream without a size yet; the stop
// of a plain and of a moderator-invited page; and touch forwarding, whose
// messages a recording touch channel keeps: press, drag and release,
// clamping outside the picture, re-measuring after a resize, held keys,
// keys around the control bar's buttons and every mouse button.
// Screenshots of the page at 640x480 and 1024x768, text scale 1 and 2, go to
// the build's artifact folder (copies in docs/images).
#include "log_capture.h"
#include "media/remote_screen/remote_screen_input.h"
#include "media/remote_screen/remote_video_item.h"
#include "media/remote_screen/remote_video_sink.h"
#include "media/remote_screen/touch_forwarder.h"
#include "media/remote_screen/usb_hid_keys.h"
#include "media/touchback/touch_message.h"
#include "quick_find.h"
#include "screenshots.h"
#include "test_program.h"
#include "test_support.h"

#include <QKeyEvent>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace quorvel;
using quorvel::test::LogCapture;
using quorvel::test::waitFor;
namespace rp = remoting::protocol;

namespace {

// What the page reads of the presentation controller, and the two exits.
class FakeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString receiverName MEMBER receiverName NOTIFY changed)
    Q_PROPERTY(bool remoteScreenHasVideo MEMBER hasVideo NOTIFY changed)
    Q_PROPERTY(QString remoteScreenKind MEMBER kind NOTIFY changed)
public:
    Q_INVOKABLE void closeRemoteScreen() { calls << QStringLiteral("closeRemoteScreen"); }
    Q_INVOKABLE void stopRemoteScreen() { calls << QStringLiteral("stopRemoteScreen"); }
    void set(bool video, const QString &sessionKind)
    {
        hasVideo = video;
        kind = sessionKind;
        Q_EMIT changed();
    }
    QString receiverName = QStringLiteral("Room $& 4");
    bool hasVideo = false;
    QString kind = QStringLiteral("sfu");
    QStringList calls;
Q_SIGNALS:
    void changed();
};

class FakeTracker : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void track(const QString &name, const QString &category)
    {
        events << name + QLatin1Char('/') + category;
    }
    QStringList events;
};

struct Touch {
    rp::TouchEventType type;
    uint32_t id;
    float x;
    float y;
};

class ReceivePage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        test::TestProgram::instance().provideTo(engine.get());
        engine->loadData(R"(
            import QtQuick
            import Quorvel
            Window {
                width: 640; height: 480; visible: true
                Binding { target: AppStyle; property: "textScale"; value: TextScaleProvider.scaleFactor }
                Loader {
                    objectName: "loader"
                    anchors.fill: parent
                    sourceComponent: ReceivePage { objectName: "page" }
                }
            })");
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        ASSERT_TRUE(window);
        ASSERT_NO_FATAL_FAILURE(loadPage());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // A new page (as the page switcher makes one), with the test's objects.
    void loadPage()
    {
        QObject *loader = window->findChild<QObject *>(QStringLiteral("loader"));
        ASSERT_TRUE(loader);
        loader->setProperty("active", false);
        loader->setProperty("active", true);
        page = qobject_cast<QQuickItem *>(loader->property("item").value<QObject *>());
        ASSERT_TRUE(page);
        page->setProperty("presentController", QVariant::fromValue<QObject *>(&controller));
        page->setProperty("eventTracker", QVariant::fromValue<QObject *>(&tracker));
        page->setProperty("videoSink", QVariant::fromValue<QObject *>(&sink));
        page->setProperty("remoteInput", QVariant::fromValue<QObject *>(&input));
    }

    void TearDown() override
    {
        engine.reset();
        sink.reset();
    }

    // A frame of four coloured quarters: red, green above; blue, yellow below.
    void pushPattern(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        const int w = size.width() / 2;
        const int h = size.height() / 2;
        painter.fillRect(0, 0, w, h, Qt::red);
        painter.fillRect(w, 0, size.width() - w, h, Qt::green);
        painter.fillRect(0, h, w, size.height() - h, Qt::blue);
        painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
        painter.end();
        sink.pushFrame(image.constBits(), size.width(), size.height(), int(image.bytesPerLine()));
    }

    // The session has video of that size and the page shows it.
    QQuickItem *showVideo(QSize size)
    {
        controller.set(true, QStringLiteral("sfu"));
        pushPattern(size);
        QQuickItem *video = nullptr;
        waitFor([&] {
            video = test::findShown(window, QStringLiteral("remoteVideo"));
            return video && !video->property("videoRect").toRectF().isEmpty();
        });
        return video;
    }

    std::vector<Touch> touches() const
    {
        std::vector<Touch> out;
        for (const QByteArray &bytes : sent) {
            const auto message = decodeEventMessage(bytes);
            if (!message || !message->has_touch_event())
                continue;
            const auto &event = message->touch_event();
            EXPECT_EQ(event.touch_points_size(), 1);
            const auto &point = event.touch_points(0);
            out.push_back({event.event_type(), point.id(), point.x(), point.y()});
        }
        return out;
    }

    QStringList textureLogs() const { return logs.linesStartingWith(QStringLiteral("texture widget size")); }

    LogCapture logs;
    FakeController controller;
    FakeTracker tracker;
    RemoteVideoSink sink;
    QList<QByteArray> sent;
    TouchForwarder forwarder{[this](const QByteArray &bytes) {
        sent << bytes;
        return true;
    }};
    bool sfuSession = true;
    RemoteScreenInput input{[this] { return sfuSession ? &forwarder : nullptr; }};
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QQuickItem *page = nullptr;
};

TEST_F(ReceivePage, ShowsTheWaitTextThenTheVideoFittedWithoutCropping)
{
    QQuickItem *wait = test::findShown(window, QStringLiteral("remoteScreenWait"));
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->property("text").toString(), QStringLiteral("Sharing is being processed. Please wait."));
    EXPECT_FALSE(test::findShown(window, QStringLiteral("remoteVideo")));
    // The name is filled in as it stands ("$&" is no pattern).
    QQuickItem *title = test::findShown(window, QStringLiteral("receiveControlBarTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Receive from Room $& 4"));

    // 16:9 in 640x480: bands above and below.
    QQuickItem *video = showVideo(QSize(1600, 900));
    ASSERT_TRUE(video);
    EXPECT_FALSE(test::findShown(window, QStringLiteral("remoteScreenWait")));
    EXPECT_EQ(video->property("videoRect").toRectF(), QRectF(0, 60, 640, 360));
    // Drawn as it is, not mirrored: red at the top left, yellow at the bottom right.
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
        shot = window->grabWindow();
        return shot.pixelColor(160, 150) == QColor(Qt::red);
    })) << qPrintable(shot.pixelColor(160, 150).name());
    EXPECT_EQ(shot.pixelColor(480, 150), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(160, 330), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(480, 330), QColor(Qt::yellow));
    EXPECT_EQ(shot.pixelColor(320, 30), QColor(Qt::black));
}

TEST_F(ReceivePage, AMulticastStreamWithoutASizeYetShowsAnEmptyArea)
{
    controller.set(true, QStringLiteral("multicast"));
    QQuickItem *texture = nullptr;
    ASSERT_TRUE(waitFor([&] { return (texture = test::findShown(window, QStringLiteral("multicastTexture"))); }));
    EXPECT_FALSE(test::findShown(window, QStringLiteral("remoteScreenWait")));
    EXPECT_EQ(texture->size(), QSizeF(0, 0));
    EXPECT_FALSE(test::findShown(window, QStringLiteral("remoteVideo")));

    // The first size: a box of its shape, centred.
    pushPattern(QSize(400, 400));
    ASSERT_TRUE(waitFor([&] { return texture->width() > 0; }));
    EXPECT_EQ(texture->size(), QSizeF(480, 480));
    EXPECT_EQ(texture->position(), QPointF(80, 0));

    // No back channel: a click sends nothing.
    sfuSession = false;
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(320, 240));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ReceivePage, StopClosesAPlainPageAndStopsAModeratorInvitedOne)
{
    const struct {
        bool moderatorInvited;
        const char *call;
    } cases[] = {{false, "closeRemoteScreen"}, {true, "stopRemoteScreen"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        controller.calls.clear();
        tracker.events.clear();
        page->setProperty("moderatorInvited", c.moderatorInvited);
        QQuickItem *stop = nullptr;
        ASSERT_TRUE(waitFor([&] {
            stop = test::findShown(window, QStringLiteral("v3_qa_streaming_stop_button"));
            return stop && stop->width() > 0;
        }));
        const QPointF centre = stop->mapToScene(QPointF(stop->width() / 2, stop->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        EXPECT_EQ(controller.calls, QStringList{QString::fromLatin1(c.call)});
        EXPECT_EQ(tracker.events, QStringList{QStringLiteral("click_exit/session")});
    }
}

TEST_F(ReceivePage, PressDragReleaseGivesOneTouchInFractionsOfThePicture)
{
    // A square picture in 640x480: drawn at (80, 0), 480 by 480.
    ASSERT_TRUE(showVideo(QSize(400, 400)));
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(200, 120));
    QTest::mouseMove(window, QPoint(260, 240));
    QTest::mouseMove(window, QPoint(40, 300)); // left of the picture
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 300));
    const std::vector<Touch> got = touches();
    ASSERT_EQ(got.size(), 4u);
    const struct {
        rp::TouchEventType type;
        float x, y;
    } expected[] = {{rp::TOUCH_POINT_START, 0.25f, 0.25f},
                    {rp::TOUCH_POINT_MOVE, 0.375f, 0.5f},
                    {rp::TOUCH_POINT_MOVE, 0.0f, 0.625f},
                    {rp::TOUCH_POINT_END, 0.0f, 0.625f}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].type, expected[i].type);
        EXPECT_EQ(got[i].id, got[0].id);
        EXPECT_FLOAT_EQ(got[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(got[i].y, expected[i].y);
    }
    // Measured once, on the first event.
    EXPECT_EQ(textureLogs(), QStringList{QStringLiteral("texture widget size: (480.00, 480.00), offset: (80.00, 0.00)")});

    // Below a wide picture's band (left of the control bar): y clamps to 1.
    sent.clear();
    pushPattern(QSize(1600, 900));
    QQuickItem *video = test::findShown(window, QStringLiteral("remoteVideo"));
    ASSERT_TRUE(waitFor([&] { return video->property("videoRect").toRectF() == QRectF(0, 60, 640, 360); }));
    EXPECT_EQ(textureLogs().size(), 1);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(60, 470));
    ASSERT_EQ(touches().size(), 2u);
    EXPECT_FLOAT_EQ(touches()[0].x, 0.09375f);
    EXPECT_FLOAT_EQ(touches()[0].y, 1.0f);
}

TEST_F(ReceivePage, AResizeMeasuresThePictureAgainOnce)
{
    ASSERT_TRUE(showVideo(QSize(1600, 900)));
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(320, 240));
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(320, 240));
    EXPECT_EQ(textureLogs(), QStringList{QStringLiteral("texture widget size: (640.00, 360.00), offset: (0.00, 60.00)")});

    window->resize(1024, 768);
    ASSERT_TRUE(waitFor([&] { return page->width() == 1024 && page->height() == 768; }));
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(512, 384));
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(512, 384));
    EXPECT_EQ(textureLogs(), (QStringList{QStringLiteral("texture widget size: (640.00, 360.00), offset: (0.00, 60.00)"),
                                          QStringLiteral("texture widget size: (1024.00, 576.00), offset: (0.00, 96.00)")}));
    for (const Touch &touch : touches()) {
        EXPECT_FLOAT_EQ(touch.x, 0.5f);
        EXPECT_FLOAT_EQ(touch.y, 0.5f);
    }
}

TEST_F(ReceivePage, AHeldKeyGivesAPressPerRepeatAndOneRelease)
{
    ASSERT_TRUE(showVideo(QSize(1600, 900)));
    QQuickItem *video = test::findShown(window, QStringLiteral("remoteVideo"));
    ASSERT_TRUE(waitFor([&] { return video->hasActiveFocus(); }));
    // The offscreen platform gives no scan codes: the keys fall back to the Qt key.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint32_t usage;
    } keys[] = {{Qt::Key_A, {}, 0x070004}, {Qt::Key_Return, {}, 0x070028}, {Qt::Key_Left, {}, 0x070050},
                {Qt::Key_5, Qt::KeypadModifier, 0x07005D}, {Qt::Key_Escape, {}, 0x070029}};
    constexpr int kRepeats = 3;
    for (const auto &k : keys) {
        SCOPED_TRACE(k.usage);
        sent.clear();
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
        QCoreApplication::sendEvent(window, &press);
        for (int i = 0; i < kRepeats; ++i) {
            // The platform's auto-repeat: a release and a press, both marked.
            QKeyEvent repeatUp(QEvent::KeyRelease, k.key, k.modifiers, QString(), true);
            QCoreApplication::sendEvent(window, &repeatUp);
            QKeyEvent repeatDown(QEvent::KeyPress, k.key, k.modifiers, QString(), true);
            QCoreApplication::sendEvent(window, &repeatDown);
        }
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers);
        QCoreApplication::sendEvent(window, &release);
        ASSERT_EQ(sent.size(), kRepeats + 2);
        for (int i = 0; i < sent.size(); ++i) {
            const auto message = decodeEventMessage(sent[i]);
            ASSERT_TRUE(message && message->has_key_event());
            EXPECT_EQ(message->key_event().pressed(), i < kRepeats + 1);
            EXPECT_EQ(message->key_event().usb_keycode(), k.usage);
            EXPECT_FALSE(message->has_touch_event());
        }
    }
}

TEST_F(ReceivePage, KeysTypedOnThePictureArriveAfterUsingTheBar)
{
    ASSERT_TRUE(showVideo(QSize(1600, 900)));
    QQuickItem *video = test::findShown(window, QStringLiteral("remoteVideo"));
    ASSERT_TRUE(waitFor([&] { return video->hasActiveFocus(); }));
    const auto click = [&](const char *name) {
        QQuickItem *button = nullptr;
        EXPECT_TRUE(waitFor([&] {
            button = test::findShown(window, QString::fromLatin1(name));
            return button && button->width() > 0;
        }));
        if (button)
            QTest::mouseClick(window, Qt::LeftButton, {},
                              button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    };
    const auto focusedIn = [&](const char *name) {
        QQuickItem *button = test::findShown(window, QString::fromLatin1(name));
        return button && button->hasActiveFocus() && button->property("ringVisible").toBool();
    };

    QTest::keyClick(window, Qt::Key_A);
    click("v3_qa_streaming_minimize_button");
    QTest::keyClick(window, Qt::Key_B);
    click("v3_qa_streaming_expand_button");
    QTest::keyClick(window, Qt::Key_C);
    // Tab reaches the stop button with its ring; a key typed there is not sent.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(focusedIn("v3_qa_streaming_stop_button"));
    QTest::keyClick(window, Qt::Key_X);
    // On to minimise: Enter shrinks the bar and the keys go to the picture again.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(focusedIn("v3_qa_streaming_minimize_button"));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(video->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_D);
    // Shift+Tab from the picture to the tab and back.
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(video->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(video->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_E);

    // A, B, C, D, the Shift held on the picture before Shift+Tab, E: each
    // pressed and released in turn (Shift's release as the focus leaves); no
    // Tab, no X, no Return (not even the release of the Return that minimised).
    QList<std::pair<bool, uint32_t>> got;
    for (const QByteArray &bytes : sent) {
        const auto message = decodeEventMessage(bytes);
        ASSERT_TRUE(message && message->has_key_event());
        got.append({message->key_event().pressed(), message->key_event().usb_keycode()});
    }
    QList<std::pair<bool, uint32_t>> expected;
    for (uint32_t usage : {0x070004u, 0x070005u, 0x070006u, 0x070007u, 0x0700E1u, 0x070008u})
        expected << std::pair{true, usage} << std::pair{false, usage};
    EXPECT_EQ(got, expected);
}

TEST_F(ReceivePage, EveryMouseButtonGivesOneTouchPerPressDragRelease)
{
    ASSERT_TRUE(showVideo(QSize(400, 400)));
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(button));
        sent.clear();
        QTest::mouseClick(window, button, {}, QPoint(320, 240));
        const std::vector<Touch> got = touches();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].type, rp::TOUCH_POINT_START);
        EXPECT_EQ(got[1].type, rp::TOUCH_POINT_END);
        EXPECT_FLOAT_EQ(got[0].x, 0.5f);
    }
    // A second button pressed and released during a drag starts no second touch.
    sent.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(200, 120));
    QMouseEvent rightDown(QEvent::MouseButtonPress, QPointF(260, 240), QPointF(260, 240), Qt::RightButton,
                          Qt::LeftButton | Qt::RightButton, {});
    QCoreApplication::sendEvent(window, &rightDown);
    QMouseEvent rightUp(QEvent::MouseButtonRelease, QPointF(260, 240), QPointF(260, 240), Qt::RightButton,
                        Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &rightUp);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(260, 240));
    std::vector<rp::TouchEventType> types;
    for (const Touch &touch : touches())
        types.push_back(touch.type);
    EXPECT_EQ(types.front(), rp::TOUCH_POINT_START);
    EXPECT_EQ(types.back(), rp::TOUCH_POINT_END);
    EXPECT_EQ(std::count(types.begin(), types.end(), rp::TOUCH_POINT_START), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), rp::TOUCH_POINT_END), 1);
}

TEST(UsbHidUsage, ThePhysicalKeyWinsOverTheLayoutsLetter)
{
    const struct {
        const char *platform;
        uint32_t scanCode;
        int key;
        bool keypad;
        uint32_t usage;
    } cases[] = {
        {"xcb", 38, Qt::Key_Q, false, 0x070004},     // the key right of Caps Lock on any layout: A
        {"xcb", 36, Qt::Key_Return, false, 0x070028},
        {"xcb", 104, Qt::Key_Enter, true, 0x070058}, // keypad Enter
        {"xcb", 105, Qt::Key_Control, false, 0x0700E4}, // right Control
        {"xcb", 0, Qt::Key_Z, false, 0x07001D},      // no scan code: the Qt key
        {"offscreen", 38, Qt::Key_Q, false, 0x070014},
        {"offscreen", 0, Qt::Key_Plus, true, 0x070057},
        {"offscreen", 0, Qt::Key_unknown, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.usage);
        EXPECT_EQ(usbHidUsageForKeyEvent(QString::fromLatin1(c.platform), c.scanCode, c.key, c.keypad), c.usage);
    }
}

TEST(TouchForwarding, NothingGoesOutBeforeThePictureHasAnArea)
{
    LogCapture logs;
    QList<QByteArray> sent;
    TouchForwarder forwarder([&](const QByteArray &bytes) {
        sent << bytes;
        return true;
    });
    std::optional<QRectF> picture;
    const auto find = [&] { return picture; };
    // Not found, then found empty: dropped each time (no division by 0).
    EXPECT_FALSE(forwarder.sendTouch(rp::TOUCH_POINT_START, 0, QPointF(10, 10), find));
    EXPECT_TRUE(logs.messages(LogLevel::Warning).contains(QStringLiteral("texture widget not found")));
    picture = QRectF(5, 5, 0, 0);
    EXPECT_FALSE(forwarder.sendTouch(rp::TOUCH_POINT_MOVE, 0, QPointF(10, 10), find));
    EXPECT_TRUE(sent.isEmpty());
    // The first real area is measured at once, stale or not.
    picture = QRectF(0, 0, 200, 100);
    EXPECT_TRUE(forwarder.sendTouch(rp::TOUCH_POINT_END, 0, QPointF(50, 50), find));
    ASSERT_EQ(sent.size(), 1);
    const auto message = decodeEventMessage(sent[0]);
    ASSERT_TRUE(message);
    const auto &point = message->touch_event().touch_points(0);
    EXPECT_TRUE(std::isfinite(point.x()) && std::isfinite(point.y()));
    EXPECT_FLOAT_EQ(point.x(), 0.25f);
    EXPECT_FLOAT_EQ(point.y(), 0.5f);
    // A closed channel drops the message.
    TouchForwarder closed([](const QByteArray &) { return false; });
    EXPECT_FALSE(closed.sendKey(true, 0x070004));
}

TEST_F(ReceivePage, Screenshots)
{
    ASSERT_TRUE(showVideo(QSize(1280, 720)));
    test::forEachScreenshotLayout(window, [&](const QString &suffix) {
        // The bar measures its title once, when the page opens.
        ASSERT_NO_FATAL_FAILURE(loadPage());
        ASSERT_TRUE(waitFor([&] {
            QQuickItem *bar = test::findShown(window, QStringLiteral("receiveControlBar"));
            return page->width() == window->width() && bar && bar->width() > 0;
        }));
        QTest::qWait(150); // the new text size's layout settles, as in the other pages' shots
        test::saveScreenshot(window, QStringLiteral("receive_page") + suffix);
        controller.set(false, QStringLiteral("sfu"));
        ASSERT_TRUE(waitFor([&] { return test::findShown(window, QStringLiteral("remoteScreenWait")); }));
        QTest::qWait(150);
        test::saveScreenshot(window, QStringLiteral("receive_page_wait") + suffix);
        controller.set(true, QStringLiteral("sfu"));
    });
}

} // namespace

#include "receive_page_test.moc"
