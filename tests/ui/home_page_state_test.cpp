/*
 * Drives the window close procedure from the close request, through the exit dialog's answer, to
 * the approval that lets the window go. A recorder takes the presentation calls and a fake
 * switcher takes the audio restore, both stamped from one clock so that their order and the delay
 * between them can be measured. The tests hold the restore open or remove the audio side to see
 * what the approval waits for.
 */
#include "fake_audio_switcher.h"
#include "test_support.h"
#include "ui/pages/home/home_page_state.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Stands for the presentation controller: records the calls, with the time of each.
class CallRecorder : public QObject, public PresentationExitPort
{
    Q_OBJECT
    Q_INTERFACES(quorvel::PresentationExitPort)
public:
    QStringList calls;
    QElapsedTimer clock;
    // Stays at -1 until presentEnd() is called.
    qint64 presentEndAt = -1;

    CallRecorder() { clock.start(); }

    void stopPresent() override { calls << QStringLiteral("stopPresent"); }
    void presentEnd(bool fullReset) override
    {
        calls << (fullReset ? QStringLiteral("presentEnd(full)") : QStringLiteral("presentEnd"));
        presentEndAt = clock.elapsed();
    }
};

} // namespace

class UiHomePageState : public ::testing::Test
{
protected:
    // These three are declared before the state that is given pointers to them, so they are
    // destroyed after it.
    CallRecorder recorder;
    test::FakeAudioSwitcher audio;
    MediaFacade media{{nullptr, &audio, nullptr, {}}};
    HomePageState state;

    void SetUp() override
    {
        // Sharing the recorder's clock makes restoredAt and presentEndAt comparable.
        audio.clock = &recorder.clock;
        state.setPresentController(&recorder);
        state.setMedia(&media);
    }
};

TEST_F(UiHomePageState, SecondCloseRequestShowsNoSecondDialog)
{
    QSignalSpy dialogs(&state, &HomePageState::exitDialogRequested);
    state.onWindowCloseRequest();
    state.onWindowCloseRequest();
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(state.exitDialogOpen());
}

TEST_F(UiHomePageState, CancelKeepsTheWindowAndALaterCloseAsksAgain)
{
    QSignalSpy dialogs(&state, &HomePageState::exitDialogRequested);
    QSignalSpy approved(&state, &HomePageState::closeApproved);
    state.onWindowCloseRequest();
    state.answerExitDialog(false);
    EXPECT_FALSE(state.exitDialogOpen());
    // Gives a delayed restore or approval time to show up before the checks that there was none.
    QTest::qWait(150);
    EXPECT_EQ(approved.size(), 0);
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_EQ(audio.restores, 0);

    state.onWindowCloseRequest();
    EXPECT_EQ(dialogs.size(), 2);
}

TEST_F(UiHomePageState, ExitStopsEndsWaitsRestoresThenApproves)
{
    // The restore now ends only when the test calls pendingDone.
    audio.finishAtOnce = false;
    QSignalSpy approved(&state, &HomePageState::closeApproved);
    state.onWindowCloseRequest();
    state.answerExitDialog(true);
    EXPECT_EQ(recorder.calls, (QStringList{"stopPresent", "presentEnd"}));
    // The presentation calls are made at once, while the restore still waits for its delay.
    EXPECT_EQ(audio.restores, 0);

    // Requests while the procedure runs are refused.
    QSignalSpy dialogs(&state, &HomePageState::exitDialogRequested);
    state.onWindowCloseRequest();
    EXPECT_EQ(dialogs.size(), 0);

    ASSERT_TRUE(test::waitFor([&] { return audio.restores == 1; }));
    EXPECT_GE(audio.restoredAt - recorder.presentEndAt, HomePageState::kRestoreDelayMs);
    // The window waits for the restore to finish.
    QTest::qWait(50);
    EXPECT_EQ(approved.size(), 0);
    // The approval must follow within this call, as no event loop runs before the next check.
    audio.pendingDone();
    EXPECT_EQ(approved.size(), 1);
    EXPECT_FALSE(state.exitDialogOpen());
    EXPECT_EQ(recorder.calls, (QStringList{"stopPresent", "presentEnd"}));
}

TEST_F(UiHomePageState, ExitWithoutAudioSwitcherStillCloses)
{
    // Replaces the facade from SetUp, so there is no restore whose end could trigger the approval.
    state.setMedia(nullptr);
    QSignalSpy approved(&state, &HomePageState::closeApproved);
    state.onWindowCloseRequest();
    state.answerExitDialog(true);
    ASSERT_TRUE(test::waitFor([&] { return approved.size() == 1; }));
    EXPECT_EQ(recorder.calls, (QStringList{"stopPresent", "presentEnd"}));
}

#include "home_page_state_test.moc"
