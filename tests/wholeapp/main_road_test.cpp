// The whole road of a presentation in the running program: code, Next, Share,
// the first screen with the computer's sound, pause, resume, Stop; the
// receiver with its media side decodes the screen and the sound.
#include "whole_app_test.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <algorithm>

using namespace quorvel::test;

namespace {

class WholeAppMainRoad : public WholeAppTest
{
protected:
    void TearDown() override
    {
        if (tone.state() != QProcess::NotRunning) {
            tone.kill();
            tone.waitForFinished(5000);
        }
        WholeAppTest::TearDown();
    }

    void startMediaReceiver(const QStringList &arguments)
    {
        startReceiver(arguments, QStringLiteral(QUORVEL_MEDIA_RECEIVER_PROGRAM));
    }

    // A steady tone into the default output of the private sound server,
    // standing in for whatever the computer plays.
    void playTone()
    {
        tone.setProgram(QStringLiteral("gst-launch-1.0"));
        tone.setArguments({QStringLiteral("-q"), QStringLiteral("audiotestsrc"), QStringLiteral("is-live=true"),
                           QStringLiteral("freq=440"), QStringLiteral("!"), QStringLiteral("audioconvert"),
                           QStringLiteral("!"), QStringLiteral("pulsesink")});
        tone.start();
        ASSERT_TRUE(tone.waitForStarted(5000));
    }

    // The receiver's last "media" figures.
    struct Media {
        int frames = 0;
        QSize size;
        int audio = 0;
    };
    Media media() const
    {
        Media out;
        const QStringList lines = receiver->lines();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (!line->startsWith(QLatin1String("media ")))
                continue;
            const QStringList fields = line->mid(6).split(QLatin1Char(' '));
            for (const QString &field : fields) {
                const QString value = field.section(QLatin1Char('='), 1);
                if (field.startsWith(QLatin1String("frames=")))
                    out.frames = value.toInt();
                else if (field.startsWith(QLatin1String("audio=")))
                    out.audio = value.toInt();
                else if (field.startsWith(QLatin1String("size=")))
                    out.size = QSize(value.section(QLatin1Char('x'), 0, 0).toInt(),
                                     value.section(QLatin1Char('x'), 1, 1).toInt());
            }
            break;
        }
        return out;
    }

    // Frames keep arriving: more than `than` within the time.
    bool framesGrowPast(int than, int timeoutMs = 20000)
    {
        return waitFor([&] { return media().frames > than + 10; }, timeoutMs);
    }

    // In the source dialog: the first screen, with the computer's sound.
    void pickFirstScreenWithSound()
    {
        AppDriver &ui = app->driver();
        ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("ScreenSourcePage"))) << ui.homePage().toStdString();
        const QString screenTile = QStringLiteral("v3_qa_select_screen_source_name_Screen 1");
        ASSERT_TRUE(ui.waitForItem(screenTile)) << ui.saveScreenshot(QStringLiteral("wholeapp_sources")).toStdString();
        ASSERT_TRUE(ui.click(screenTile));
        const QString audio = QStringLiteral("v3_qa_select_screen_audio");
        ASSERT_TRUE(ui.waitForItem(audio));
        ASSERT_TRUE(ui.click(audio));
        ASSERT_TRUE(waitFor([&] { return checked(audio); })) << "the share-sound box did not take the click";
        ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_select_screen_share")));
    }

    // A checkable control inside the item of that name is checked.
    bool checked(const QString &name) const
    {
        QQuickItem *item = app->driver().item(name);
        if (!item)
            return false;
        if (item->property("checked").isValid())
            return item->property("checked").toBool();
        const auto children = item->findChildren<QQuickItem *>();
        return std::any_of(children.begin(), children.end(),
                           [](QQuickItem *child) { return child->property("checked").toBool(); });
    }

    // On the sharing page: the receiver decodes the screen and the sound;
    // pause and resume; Stop, which the receiver sees with reason 401.
    void shareThenPauseResumeAndStop()
    {
        AppDriver &ui = app->driver();
        ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("SharingPage"), 20000)) << ui.homePage().toStdString();
        ASSERT_NO_FATAL_FAILURE(playTone());
        ASSERT_TRUE(framesGrowPast(0)) << receiver->output().toStdString();
        // Frames of the shared screen: its shape, no larger than it.
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const Media shown = media();
        EXPECT_LE(shown.size.width(), screen.width());
        EXPECT_LE(shown.size.height(), screen.height());
        EXPECT_NEAR(double(shown.size.width()) / shown.size.height(), double(screen.width()) / screen.height(), 0.02)
            << shown.size.width() << "x" << shown.size.height();
        EXPECT_TRUE(waitFor([&] { return media().audio > 20; }, 20000)) << receiver->output().toStdString();

        ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_sharing_pause_off")));
        ASSERT_TRUE(receiver->waitForLine({QStringLiteral("control "), QStringLiteral("pause-present")}))
            << receiver->output().toStdString();
        ASSERT_TRUE(ui.waitForItem(QStringLiteral("v3_qa_sharing_pause_on")));
        ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_sharing_pause_on")));
        ASSERT_TRUE(receiver->waitForLine({QStringLiteral("control "), QStringLiteral("resume-present")}))
            << receiver->output().toStdString();
        EXPECT_TRUE(framesGrowPast(media().frames)) << "no frames after resuming";

        ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_sharing_stop")));
        EXPECT_TRUE(receiver->waitForLine({QStringLiteral("stop-present 401")})) << receiver->output().toStdString();
    }

    QProcess tone;
};

TEST_F(WholeAppMainRoad, ShareTheFirstScreenWithSoundPauseResumeAndStop)
{
    ASSERT_NO_FATAL_FAILURE(startMediaReceiver({}));
    ASSERT_NO_FATAL_FAILURE(connectAndShare());
    ASSERT_NO_FATAL_FAILURE(pickFirstScreenWithSound());
    ASSERT_NO_FATAL_FAILURE(shareThenPauseResumeAndStop());
    EXPECT_TRUE(app->driver().waitForHomePage(QStringLiteral("MainPage"))) << app->driver().homePage().toStdString();
    EXPECT_EQ(app->driver().pagesShown(),
              (QStringList{"RoleSelectionPage", "ScreenSourcePage", "SharingPage", "MainPage"}));
}

TEST_F(WholeAppMainRoad, UnderAModeratorTheNameAndWaitingPagesLead)
{
    ASSERT_NO_FATAL_FAILURE(startMediaReceiver({QStringLiteral("--moderator")}));
    ASSERT_NO_FATAL_FAILURE(connectAndShare());
    AppDriver &ui = app->driver();
    ASSERT_NO_FATAL_FAILURE(enterName(QStringLiteral("Ada")));
    ASSERT_TRUE(receiver->waitForLine({QStringLiteral("in join-display")})) << receiver->output().toStdString();
    ASSERT_NO_FATAL_FAILURE(pickFirstScreenWithSound());
    ASSERT_NO_FATAL_FAILURE(shareThenPauseResumeAndStop());
    // A moderated display keeps the sender waiting for its next turn.
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("WaitingPage"))) << ui.homePage().toStdString();
    ASSERT_TRUE(ui.waitForItem(QStringLiteral("v3_qa_moderator_disconnect")));
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_moderator_disconnect")));
    EXPECT_TRUE(ui.waitForHomePage(QStringLiteral("MainPage"))) << ui.homePage().toStdString();
    EXPECT_EQ(ui.pagesShown(), (QStringList{"RoleSelectionPage", "ModeratorNamePage", "WaitingPage", "ScreenSourcePage",
                                            "SharingPage", "WaitingPage", "MainPage"}));
}

} // namespace
