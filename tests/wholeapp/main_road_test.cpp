// The whole road of a presentation in the running program: code, Next, Share,
// the first screen with the computer's sound, pause, resume, Stop; the
// receiver with its media side decodes the screen and the sound.
#include "whole_app_test.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace quorvel::test;

namespace {

class WholeAppMainRoad : public WholeAppTest
{
protected:
    void TearDown() override
    {
        for (QProcess *process : {&tone, &picture}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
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

    // A window whose picture changes every frame, so that a share of the
    // screen runs at its full rate.
    void showMovingPicture()
    {
        picture.setProgram(QStringLiteral("gst-launch-1.0"));
        picture.setArguments({QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=ball"),
                              QStringLiteral("is-live=true"), QStringLiteral("!"),
                              QStringLiteral("video/x-raw,width=480,height=360,framerate=30/1"), QStringLiteral("!"),
                              QStringLiteral("videoconvert"), QStringLiteral("!"), QStringLiteral("ximagesink")});
        picture.start();
        ASSERT_TRUE(picture.waitForStarted(5000));
    }

    // The frames the receiver decodes while the test waits that long.
    int framesWithin(int ms)
    {
        const int from = media().frames;
        QTest::qWait(ms);
        return media().frames - from;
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
    QProcess picture;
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

// The receiver's process dies mid-share and a fresh one starts on the same
// address: it takes the sender's reconnect for a new client. The share ends
// at once with the failed reconnect's toast (not when the dead stream is
// found out), and the next share runs as fast as the first.
TEST_F(WholeAppMainRoad, ARestartedReceiverEndsTheShareAtOnceAndTheNextRunsAsTheFirst)
{
    AppDriver &ui = app->driver();
    ASSERT_NO_FATAL_FAILURE(showMovingPicture());
    ASSERT_NO_FATAL_FAILURE(startMediaReceiver({}));
    ASSERT_NO_FATAL_FAILURE(connectAndShare());
    ASSERT_NO_FATAL_FAILURE(pickFirstScreenWithSound());
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("SharingPage"), 20000)) << ui.homePage().toStdString();
    ASSERT_TRUE(framesGrowPast(0)) << receiver->output().toStdString();
    const int first = framesWithin(3000);

    QObject *controller = app->singleton(QStringLiteral("PresentController"));
    QObject *media = app->singleton(QStringLiteral("Media"));
    QObject *toasts = app->singleton(QStringLiteral("ToastCenter"));
    ASSERT_TRUE(controller && media && toasts);
    QSignalSpy reconnect(controller, SIGNAL(channelReconnect(QString)));
    QSignalSpy ended(controller, SIGNAL(presentEnded(bool)));
    QSignalSpy webrtc(media, SIGNAL(webrtcReconnect(QString)));
    QSignalSpy shown(toasts, SIGNAL(toastRequested(QString,QString,int)));

    receiver->kill();
    ASSERT_NO_FATAL_FAILURE(startMediaReceiver({}));
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }, 30000)) << receiver->output().toStdString();
    ASSERT_EQ(reconnect.count(), 1);
    EXPECT_EQ(reconnect.at(0).at(0).toString(), QStringLiteral("fail"));
    // Ended by the reconnect, not by the stream's own failure.
    for (const QList<QVariant> &state : std::as_const(webrtc))
        EXPECT_NE(state.at(0).toString(), QStringLiteral("fail"));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QList<QVariant> &toast) {
        return toast.at(1).toString() == QStringLiteral("Network (Control) reconnect fail");
    }));
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("MainPage"))) << ui.homePage().toStdString();

    ASSERT_NO_FATAL_FAILURE(connectAndShare());
    ASSERT_NO_FATAL_FAILURE(pickFirstScreenWithSound());
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("SharingPage"), 20000)) << ui.homePage().toStdString();
    ASSERT_TRUE(framesGrowPast(0)) << receiver->output().toStdString();
    const int second = framesWithin(3000);
    // A generous ratio: a loaded machine varies from one moment to the next.
    EXPECT_GE(second * 2, first) << "frames in 3 s: " << first << " at first, " << second << " after the restart";
    EXPECT_GT(first, 0);
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_sharing_stop")));
    EXPECT_TRUE(receiver->waitForLine({QStringLiteral("stop-present 401")})) << receiver->output().toStdString();
    EXPECT_TRUE(ui.waitForHomePage(QStringLiteral("MainPage"))) << ui.homePage().toStdString();
}

} // namespace
