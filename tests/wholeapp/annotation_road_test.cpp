// Drawing over a shared screen in the running program: share the first
// screen, press the annotation button, draw with the mouse through the X
// server; the receiver decodes frames holding the stroke's colour. The end of
// the presentation closes the annotation window.
#include "process_counts.h"
#include "whole_app_test.h"

#include "app/composition.h"
#include "app/startup.h"
#include "media/plugins/sub_window_host.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

using namespace quorvel::test;

namespace {

using quorvel::test::processGone;

// The pen's first colour, red #F44336.
const QString kPenColour = QStringLiteral("F44336");

class WholeAppAnnotation : public WholeAppTest
{
protected:
    // The receiver's latest count of pixels near the pen's colour.
    int colourCount() const
    {
        const QStringList lines = receiver->lines();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (line->startsWith(QLatin1String("colour ")))
                return line->mid(7).toInt();
        }
        return -1;
    }

    quorvel::SubWindowHost &windows() { return app->driver().startup()->composition()->subWindows(); }
};

TEST_F(WholeAppAnnotation, DrawingReachesTheReceiver)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver({QStringLiteral("--watch-colour"), kPenColour},
                                          QStringLiteral(QUORVEL_MEDIA_RECEIVER_PROGRAM)));
    ASSERT_NO_FATAL_FAILURE(connectAndShare());
    AppDriver &ui = app->driver();
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("ScreenSourcePage")));
    const QString screenTile = QStringLiteral("v3_qa_select_screen_source_name_Screen 1");
    ASSERT_TRUE(ui.waitForItem(screenTile));
    ASSERT_TRUE(ui.click(screenTile));
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_select_screen_share")));
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("SharingPage"), 20000)) << ui.homePage().toStdString();
    ASSERT_TRUE(waitFor([&] { return colourCount() >= 0; }, 30000)) << receiver->output().toStdString();
    const int before = colourCount();

    const QString button = QStringLiteral("v3_qa_enable_sharing_annotation");
    ASSERT_TRUE(ui.waitForItem(button)) << "a whole screen is shared: the annotation button is there";
    ASSERT_TRUE(ui.click(button));
    ASSERT_TRUE(waitFor([&] { return windows().subWindowIds().size() == 1; }, 60000));
    const qint64 id = windows().subWindowIds().first();
    const qint64 pid = windows().processId(id);

    // Thick strokes across the middle of the screen, away from the toolbar
    // at the top left, until the receiver sees them (the window may still be
    // coming up when the first is drawn).
    const QSize screen = QGuiApplication::primaryScreen()->size();
    bool seen = false;
    for (int attempt = 0; attempt < 6 && !seen; ++attempt) {
        for (int row = 0; row < 6; ++row) {
            const int y = screen.height() / 3 + row * 14 + attempt * 3;
            ASSERT_TRUE(ui.dragOnScreen({screen.width() / 4, y}, {screen.width() * 3 / 4, y}));
        }
        seen = waitFor([&] { return colourCount() > before + 400; }, 10000);
    }
    EXPECT_TRUE(seen) << "colour before " << before << ", now " << colourCount();

    // The end of the presentation closes the annotation window: it is gone
    // from the list at once and its process ends.
    QQuickItem *stop = ui.item(QStringLiteral("v3_qa_sharing_stop"));
    ASSERT_TRUE(stop);
    QMetaObject::invokeMethod(stop, "tapped");
    EXPECT_TRUE(receiver->waitForLine({QStringLiteral("stop-present")})) << receiver->output().toStdString();
    EXPECT_TRUE(waitFor([&] { return windows().subWindowIds().isEmpty(); }, 10000));
    EXPECT_TRUE(waitFor([&] { return processGone(pid); }, 30000)) << pid;
}

} // namespace
