// Receive in the running program: code, Next, Receive, a name; the reference
// receiver's SFU double publishes its colour bars, the receive page shows
// them, and a click and a key on the picture arrive at the receiver as a
// touch at the clicked fraction and as the key's USB HID usage, also after
// the control bar was minimised. Stop returns to the main page.
#include "whole_app_test.h"

#include <QColor>
#include <QImage>
#include <QQuickWindow>
#include <QRegularExpression>

using namespace quorvel::test;

namespace {

using WholeAppReceive = WholeAppTest;

// Within a loose distance of the colour: the picture went through H.264.
bool near(QColor got, QColor want)
{
    return std::abs(got.red() - want.red()) < 48 && std::abs(got.green() - want.green()) < 48
        && std::abs(got.blue() - want.blue()) < 48;
}

TEST_F(WholeAppReceive, TheReceiversScreenShowsAndAClickArrivesAsATouch)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver({QStringLiteral("--remote-screen"), QStringLiteral("sfu-channel")}));
    ASSERT_NO_FATAL_FAILURE(connectAndChooseRole(QStringLiteral("v3_qa_select_role_receive")));
    AppDriver &ui = app->driver();
    ASSERT_NO_FATAL_FAILURE(enterName(QStringLiteral("Ada"), true));
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("ReceivePage"))) << ui.homePage().toStdString();

    // The SFU double's colour bars: white, yellow, cyan from the left.
    ASSERT_TRUE(ui.waitForItem(QStringLiteral("remoteVideo"), 60000))
        << ui.saveScreenshot(QStringLiteral("wholeapp_receive_wait")).toStdString() << "\n"
        << receiver->output().right(3000).toStdString();
    QQuickItem *video = ui.item(QStringLiteral("remoteVideo"));
    QRectF picture;
    ASSERT_TRUE(waitFor([&] { return !(picture = video->property("videoRect").toRectF()).isEmpty(); }, 30000));
    const QPointF topLeft = video->mapToScene(picture.topLeft());
    const auto at = [&](double fx, double fy) {
        return QPoint(int(topLeft.x() + fx * picture.width()), int(topLeft.y() + fy * picture.height()));
    };
    QImage shot;
    const bool bars = waitFor([&] {
        shot = ui.window()->grabWindow();
        return near(shot.pixelColor(at(1.0 / 14, 0.3)), QColor(240, 240, 240))
            && near(shot.pixelColor(at(3.0 / 14, 0.3)), QColor(240, 240, 0))
            && near(shot.pixelColor(at(5.0 / 14, 0.3)), QColor(0, 240, 240));
    }, 30000);
    const QString path = ui.saveScreenshot(QStringLiteral("wholeapp_receive_page"));
    ASSERT_TRUE(bars) << path.toStdString() << " " << shot.pixelColor(at(1.0 / 14, 0.3)).name().toStdString() << " "
                      << shot.pixelColor(at(3.0 / 14, 0.3)).name().toStdString() << " "
                      << shot.pixelColor(at(5.0 / 14, 0.3)).name().toStdString();

    // A click at a quarter across and two thirds down the picture.
    const QPointF click = picture.topLeft() + QPointF(picture.width() / 4, picture.height() * 2 / 3);
    ASSERT_TRUE(ui.click(video, click));
    ASSERT_TRUE(receiver->waitForLine({QStringLiteral("sfu-event touch END")}, 30000))
        << receiver->output().right(3000).toStdString();
    const QRegularExpression start(QStringLiteral("sfu-event touch START id=\\d+ x=([0-9.]+) y=([0-9.]+)"));
    QRegularExpressionMatch match;
    for (const QString &line : receiver->lines()) {
        if ((match = start.match(line)).hasMatch())
            break;
    }
    ASSERT_TRUE(match.hasMatch()) << receiver->output().right(3000).toStdString();
    // The pointer lands on whole pixels of the screen.
    EXPECT_NEAR(match.captured(1).toDouble(), 0.25, 2.0 / picture.width());
    EXPECT_NEAR(match.captured(2).toDouble(), 2.0 / 3, 2.0 / picture.height());

    // A key: the physical key's usage, pressed then released.
    ui.type(QStringLiteral("a"));
    EXPECT_TRUE(receiver->waitForLine({QStringLiteral("sfu-event key pressed=0 usb=0x00070004")}, 30000))
        << receiver->output().right(3000).toStdString();
    EXPECT_TRUE(receiver->hasLine({QStringLiteral("sfu-event key pressed=1 usb=0x00070004")}));

    // The bar's minimise button leaves the keys with the picture.
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_streaming_minimize_button")));
    ASSERT_TRUE(ui.waitForItem(QStringLiteral("v3_qa_streaming_expand_button"), 10000));
    ui.type(QStringLiteral("b"));
    EXPECT_TRUE(receiver->waitForLine({QStringLiteral("sfu-event key pressed=0 usb=0x00070005")}, 30000))
        << receiver->output().right(3000).toStdString();
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_streaming_expand_button")));

    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_streaming_stop_button")));
    EXPECT_TRUE(ui.waitForHomePage(QStringLiteral("MainPage"))) << ui.homePage().toStdString();
}

} // namespace
