// The demo mode's state and timer, driven by a hand-fired tick: entry with the
// demo code and password (preferences with the fixed defaults), the count from
// 00:00:00, pause and resume, stop while paused, leaving demo mode.
#include "base/preference_keys.h"
#include "base/preferences.h"
#include "common/sharing_time.h"
#include "ui/pages/demo/sharing_state_model.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quorvel;

namespace {

// Ticks when the test says so; records whether it runs.
class ManualTicker : public DemoTicker
{
public:
    // The ticker is moved into the model, so the test keeps this shared record to read the counts
    // and to fire the callback from outside.
    struct Record {
        int starts = 0;
        int cancels = 0;
        bool running = false;
        std::function<void()> tick;
    };
    explicit ManualTicker(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
    void start(std::function<void()> tick) override
    {
        ++m_record->starts;
        m_record->running = true;
        // A new start replaces the stored callback, so a hand-fired tick reaches the latest one
        // only.
        m_record->tick = std::move(tick);
    }
    void cancel() override
    {
        ++m_record->cancels;
        // The callback stays stored after a cancel; clearing the flag is what keeps ticks() from
        // calling it.
        m_record->running = false;
    }
    bool isRunning() const override { return m_record->running; }

private:
    std::shared_ptr<Record> m_record;
};

// The member order matters: the model's initializer uses the time, the ticker record and the
// entry, so they must be declared first. Destruction runs backwards, so they also outlive the
// model.
class DemoModel : public ::testing::Test
{
protected:
    SharingTime time{nullptr, nullptr};
    std::shared_ptr<ManualTicker::Record> ticker = std::make_shared<ManualTicker::Record>();
    DemoEntry entry{QStringLiteral("58213946702"), QStringLiteral("4729")};
    // The lambda reads the entry when it is called, so a test can assign a new entry and the same
    // model follows it.
    SharingStateModel model{{&time, [this] { return entry; }, std::make_unique<ManualTicker>(ticker)}};

    // What a running QTimer would do: fire only while it runs.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The flag is checked before each tick, not once, so a callback that cancels the
            // ticker also ends the rest of the batch.
            if (ticker->running)
                ticker->tick();
        }
    }
    QString shown() const { return time.text(); }
};

} // namespace

TEST_F(DemoModel, OnlyTheDemoCodeWithItsPasswordStartsTheDemo)
{
    struct Case {
        const char *code;
        const char *password;
        bool starts;
    };
    // Each refused row isolates one mismatch: the last digit of the password, the last digit of
    // the code, a code one digit short, then both empty.
    const Case cases[] = {
        {"58213946702", "4729", true},
        {"58213946702", "4728", false},
        {"58213946703", "4729", false},
        {"5821394670", "4729", false},
        {"", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.password);
        // Undoes an accepted earlier row, and does so before connecting so that its own
        // notifications are not counted.
        model.exitDemo();
        int notified = 0;
        auto connection = QObject::connect(&model, &SharingStateModel::changed, [&] { ++notified; });
        EXPECT_EQ(model.startDemoFor(QString::fromLatin1(c.code), QString::fromLatin1(c.password)), c.starts);
        QObject::disconnect(connection);
        EXPECT_EQ(model.demoMode(), c.starts);
        EXPECT_EQ(model.demoViewState(), c.starts ? V3DemoViewState::selectRole : V3DemoViewState::off);
        EXPECT_EQ(notified > 0, c.starts);
        // Even an accepted entry only reaches role selection; the count begins later, with
        // toDemoPresentStart().
        EXPECT_FALSE(model.demoTimerRunning());
    }
}

TEST_F(DemoModel, TheEntryFollowsItsPreferencesAndAnEmptiedOneOpensNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    {
        // Nothing has been written to the file yet, so the entry has to come from the defaults.
        Preferences empty(file);
        const DemoEntry defaults = DemoEntry::fromPreferences(empty);
        EXPECT_EQ(defaults.displayCode, QStringLiteral("58213946702"));
        EXPECT_EQ(defaults.password, QStringLiteral("4729"));
    }
    {
        // QSettings writes its changes out when destroyed, so this block must close before the
        // file is read again below.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QString::fromLatin1(prefkeys::kDemoDisplayCode), QStringLiteral("12345678"));
        settings.setValue(QString::fromLatin1(prefkeys::kDemoPassword), QStringLiteral("0000"));
    }
    Preferences changed(file);
    entry = DemoEntry::fromPreferences(changed);
    EXPECT_FALSE(model.startDemoFor(QStringLiteral("58213946702"), QStringLiteral("4729")));
    EXPECT_TRUE(model.startDemoFor(QStringLiteral("12345678"), QStringLiteral("0000")));

    model.exitDemo();
    // The typed values now equal the entry exactly, so a plain equality test would let them in; an
    // empty password has to be refused on its own.
    entry = DemoEntry{QStringLiteral("12345678"), QString()};
    EXPECT_FALSE(model.startDemoFor(QStringLiteral("12345678"), QString()));
    EXPECT_FALSE(model.demoMode());
}

TEST_F(DemoModel, SharingCountsFromZeroOnePerTickFrozenWhilePaused)
{
    // A real presentation left its counters and its pause behind.
    time.tick();
    // With one second counted and the time inactive, the checks below show that entering the
    // sharing page resets both.
    time.setActive(false);
    ASSERT_TRUE(model.startDemoFor(entry.displayCode, entry.password));
    model.toDemoPresentStart();
    EXPECT_TRUE(model.demoTimerRunning());
    EXPECT_TRUE(time.active());
    EXPECT_EQ(shown(), QStringLiteral("00:00:00"));

    ticks(1);
    EXPECT_EQ(shown(), QStringLiteral("00:00:01"));
    // 1 + 60 = 61 seconds, which carries into the minutes as 00:01:01.
    ticks(60);
    EXPECT_EQ(shown(), QStringLiteral("00:01:01"));

    model.togglePause();
    EXPECT_FALSE(time.active());
    EXPECT_TRUE(model.demoTimerRunning()); // it runs on; its ticks do not count
    ticks(500);
    EXPECT_EQ(shown(), QStringLiteral("00:01:01"));

    model.togglePause();
    EXPECT_TRUE(time.active());
    EXPECT_EQ(ticker->starts, 1); // the running timer goes on
    ticks(2);
    EXPECT_EQ(shown(), QStringLiteral("00:01:03"));
}

TEST_F(DemoModel, AnHourOfTicksShowsOneHourAndHoursAreNotLimited)
{
    model.toDemoPresentStart();
    ticks(3600);
    EXPECT_EQ(shown(), QStringLiteral("01:00:00"));
    EXPECT_EQ(time.hours(), 1);
    EXPECT_EQ(time.minutes(), 0);
    // 3600 + 3599 + 356400 = 363599 seconds, which is 100 hours, 59 minutes and 59 seconds; the
    // hours neither wrap at 24 nor stop at two digits.
    ticks(3599 + 99 * 3600);
    EXPECT_EQ(shown(), QStringLiteral("100:59:59"));
}

TEST_F(DemoModel, EnteringTheSharingPageAgainStartsFromZero)
{
    model.toDemoPresentStart();
    ticks(42);
    model.toDemoPresentStart();
    EXPECT_EQ(shown(), QStringLiteral("00:00:00"));
    // Entering again starts the ticker anew, unlike a resume, which leaves a running one alone.
    EXPECT_EQ(ticker->starts, 2);
    EXPECT_TRUE(model.demoTimerRunning());
}

TEST_F(DemoModel, StopWhilePausedLeavesSharingActiveAndTheLastCount)
{
    ASSERT_TRUE(model.startDemoFor(entry.displayCode, entry.password));
    model.toDemoPresentStart();
    ticks(75);
    model.togglePause();
    // These ten ticks fall in the pause, so the count stays at 75 seconds, 00:01:15.
    ticks(10);

    model.stopDemoSharing();
    EXPECT_FALSE(model.demoMode());
    EXPECT_EQ(model.demoViewState(), V3DemoViewState::off);
    EXPECT_FALSE(model.demoTimerRunning());
    EXPECT_TRUE(time.active()); // a later real presentation counts
    EXPECT_EQ(shown(), QStringLiteral("00:01:15")); // kept until a timer starts again
    ticks(5);
    EXPECT_EQ(shown(), QStringLiteral("00:01:15"));
}

TEST_F(DemoModel, ResumeAfterTheTimerWasCancelledStartsANewOneWithoutReset)
{
    model.toDemoPresentStart();
    ticks(9);
    model.togglePause();
    // Cancelling during the pause leaves no timer for the resume to go on with, so it must start a
    // second one; the count continues from 9 to 10.
    model.stopTimer();
    model.togglePause();
    EXPECT_TRUE(model.demoTimerRunning());
    EXPECT_EQ(ticker->starts, 2);
    ticks(1);
    EXPECT_EQ(shown(), QStringLiteral("00:00:10"));
}

TEST_F(DemoModel, EveryOtherStateStopsTheTimerAndNotifies)
{
    // The list leaves out presentStart, the one state that keeps the timer going.
    for (const V3DemoViewState state : {V3DemoViewState::selectRole, V3DemoViewState::remoteScreen,
                                        V3DemoViewState::idle, V3DemoViewState::off}) {
        SCOPED_TRACE(demoViewStateName(state).toStdString());
        // Each pass restarts from zero, so three ticks show 00:00:03 every time. It comes before
        // the connection so that only the two sets below are counted.
        model.toDemoPresentStart();
        ticks(3);
        int notified = 0;
        auto connection = QObject::connect(&model, &SharingStateModel::changed, [&] { ++notified; });
        model.setDemoViewState(state);
        model.setDemoViewState(state); // an unchanged value notifies too
        QObject::disconnect(connection);
        EXPECT_EQ(notified, 2);
        EXPECT_FALSE(model.demoTimerRunning());
        EXPECT_EQ(shown(), QStringLiteral("00:00:03"));
    }
}

TEST_F(DemoModel, ReceiveStopLeavesDemoModeForTheMainPage)
{
    ASSERT_TRUE(model.startDemoFor(entry.displayCode, entry.password));
    model.toDemoRemoteScreen();
    EXPECT_EQ(model.currentDemoName(), QStringLiteral("remoteScreen"));
    model.exitDemo();
    EXPECT_FALSE(model.demoMode());
    EXPECT_EQ(model.demoViewState(), V3DemoViewState::off);
    // Names are matched by case: "remoteScreen" is the state's name, so this spelling is refused
    // and the state stays as it was.
    EXPECT_FALSE(model.setDemoViewStateByName(QStringLiteral("RemoteScreen")));
    EXPECT_EQ(model.demoViewState(), V3DemoViewState::off);
}
