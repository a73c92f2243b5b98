// The settings' page logic without a window: the page holder and the
// highlighted row, the links, the text-size labels, and the debug page's
// switches with their stored preferences, log level and log writer calls.
#include "base/debug_switches.h"
#include "base/event_tracking.h"
#include "base/logging.h"
#include "base/preference_keys.h"
#include "base/preferences.h"
#include "base/text_scale_provider.h"
#include "ui/pages/debug/debug_switch_page_state.h"
#include "ui/pages/settings/setting_page_notifier.h"
#include "ui/pages/settings/settings_actions.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "test_support.h"

using namespace quorvel;

namespace {

// Drives the settings objects directly and reads back their getters, signals, stored preferences
// and log lines. What would leave the process, such as opening a link, asking for updates, sharing
// logs or configuring the log writer, is passed in through a Parts struct as a lambda that records
// the call. The DebugSwitches fixture builds a fresh page state over a temporary preferences file;
// its switch tests call openPage() first, then flip switches and compare the effects.
TEST(SettingPages, EveryPageButTheLicenceTextBecomesTheHighlightedRow)
{
    SettingPageNotifier pages(nullptr);
    QSignalSpy notified(&pages, &SettingPageNotifier::pageChanged);
    // One call of setPage and what the notifier must report afterwards. Since the steps share one
    // notifier, their order matters.
    struct Step {
        int page;
        int license;
        SettingPageState shown;
        SettingPageState highlighted;
        int licenseIndex;
    };
    const Step steps[] = {
        {SettingPageNotifier::Accessibility, -1, SettingPageState::accessibility, SettingPageState::accessibility, -1},
        {SettingPageNotifier::LegalPolicy, -1, SettingPageState::legalPolicy, SettingPageState::legalPolicy, -1},
        // A licence keeps Legal and Privacy highlighted.
        {SettingPageNotifier::Licenses, 0, SettingPageState::licenses, SettingPageState::legalPolicy, 0},
        // An entry that does not exist counts as none: the privacy policy.
        {SettingPageNotifier::Licenses, 100000, SettingPageState::licenses, SettingPageState::legalPolicy, -1},
        // Numbers without a page change nothing.
        {3, -1, SettingPageState::licenses, SettingPageState::legalPolicy, -1},
        {SettingPageNotifier::Language, -1, SettingPageState::language, SettingPageState::language, -1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.page);
        // The step with page 3 relies on the step before it: licences stay shown, Legal and
        // Privacy stays highlighted and the index stays -1.
        pages.setPage(step.page, step.license);
        EXPECT_EQ(pages.page(), step.shown);
        EXPECT_EQ(pages.lastMainPage(), int(step.highlighted));
        EXPECT_EQ(pages.licenseIndex(), step.licenseIndex);
    }
    // Six steps but five signals, because the number without a page returns without notifying.
    EXPECT_EQ(notified.count(), 5);
    // The same page again still notifies (the panel rebuilds on every press).
    pages.setPage(SettingPageState::language);
    EXPECT_EQ(notified.count(), 6);
    EXPECT_EQ(settingPageText(SettingPageState::legalPolicy), "SettingPageState.legalPolicy");
}

TEST(SettingsLinks, KnowledgeBaseFollowsTheLanguageAndOnlyHttpsOpens)
{
    // The site is given here with a trailing slash and below without one; both must give a single
    // slash before "kb".
    EXPECT_EQ(knowledgeBaseUrl("https://kb.example/", QStringLiteral("繁體中文")).toString(),
              "https://kb.example/kb/t_CN/quorvel-overview/quorvel");
    // Languages are matched by their own display name. The names tried here, the empty one
    // included, fall back to the English pages.
    for (const char *name : {"English", "日本語", "Deutsch", ""}) {
        EXPECT_EQ(knowledgeBaseUrl("https://kb.example", QString::fromUtf8(name)).toString(),
                  "https://kb.example/kb/en_US/quorvel-overview/quorvel")
            << name;
    }

    // Declared before the actions object, because the lambda keeps a reference to it.
    QList<QUrl> opened;
    EventTracker tracker(nullptr);
    SettingsActions::Parts parts;
    parts.tracker = &tracker;
    parts.knowledgeBaseSite = QStringLiteral("https://kb.example");
    // An address with another scheme shows that the refusal happens before openUrl is reached.
    parts.feedbackFormUrl = QStringLiteral("javascript:alert(1)");
    parts.openUrl = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    SettingsActions actions(parts);
    // Has to exist before the actions run, as the counts below look for the lines they log.
    test::LogCapture log;
    actions.openKnowledgeBase(QStringLiteral("繁體中文"));
    actions.openFeedback(); // not https: stays closed
    // Two links were pressed and one opened. This is an assertion because first() needs an
    // element.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().path(), "/kb/t_CN/quorvel-overview/quorvel");
    EXPECT_TRUE((log.count(QStringLiteral("Track event: click_news")) > 0));
    // The press is tracked even though its link is refused.
    EXPECT_TRUE((log.count(QStringLiteral("Track event: click_feedback")) > 0));
    EXPECT_TRUE((log.count(QStringLiteral("not an https address")) > 0));

    const struct {
        const char *url;
        bool openable;
    } links[] = {{"https://feedback.example/form?x=1", true}, {"http://feedback.example/", false},
                 {"file:///etc/passwd", false},             {"https://", false},
                 {"HTTPS://Feedback.Example/", true},       {"", false}};
    for (const auto &link : links)
        EXPECT_EQ(isOpenableExternalLink(QUrl(QString::fromLatin1(link.url))), link.openable) << link.url;
}

TEST(SettingsLinks, CheckForUpdatesTracksAndAsksTheUpdateService)
{
    EventTracker tracker(nullptr);
    QList<QObject *> asked;
    SettingsActions::Parts parts;
    parts.tracker = &tracker;
    parts.checkForUpdates = [&](QObject *page) { asked << page; };
    SettingsActions actions(parts);
    test::LogCapture log;
    QObject page;
    actions.checkForUpdates(&page);
    // Comparing whole lists proves both that the service was asked once and that it received this
    // very page.
    EXPECT_EQ(asked, QList<QObject *>{&page});
    EXPECT_TRUE((log.count(QStringLiteral("Track event: click_check_update")) > 0));
}

TEST(TextSize, LabelsPrintTheFactorWithOneDecimal)
{
    // A whole factor keeps its decimal: 1.0 prints as "1.0", not "1".
    EXPECT_EQ(textSizeOptionLabel("Normal", 1.0), "Normal (1.0)");
    EXPECT_EQ(textSizeOptionLabel("Large", 1.5), "Large (1.5)");
    EXPECT_EQ(textSizeOptionLabel("XLarge", 2.0), "XLarge (2.0)");
}

// Holds what the page state depends on, so that a test can change the profile or the share failure
// and see the state react. The state works on a raw pointer to the store; being declared after it,
// the state is destroyed first.
class DebugSwitches : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<Preferences> store;
    // The name is the one stored for the quality-first position of the profile switch; the numbers
    // are the minimum and maximum bitrate in kbit/s.
    std::optional<DebugProfileInfo> profile = DebugProfileInfo{"video_quality_first", 500, 8000};
    QStringList writer; // the log writer's calls
    std::unique_ptr<DebugSwitchPageState> state;
    // Read while the fixture is constructed, before a test body can change the level. The root
    // level outlives a test, so TearDown puts it back.
    LogLevel savedLevel = rootLogLevel();
    std::optional<LogShareFailure> shareFailure; // how "Get Logs" fails, if it does

    void SetUp() override
    {
        // The file lives in the temporary directory, so no stored preference carries over from one
        // test to the next.
        store = std::make_unique<Preferences>(dir.filePath("prefs.ini"));
        make({});
    }
    // A state over the flags the program started with.
    void make(DebugFlags startFlags)
    {
        DebugSwitchPageState::Parts parts;
        parts.store = store.get();
        parts.startFlags = startFlags;
        // Reads the member at call time, so a test may change `profile` after make(); the page
        // shows the change once openPage() runs again.
        parts.selectedProfile = [this] { return profile; };
        parts.configureRtcLog = [this](const QString &folder, bool stats, bool events) {
            // The two flags print as 1 or 0, so statistics on and events off in /tmp/logs is
            // recorded as "configure /tmp/logs 1 0".
            writer << QStringLiteral("configure %1 %2 %3").arg(folder).arg(stats).arg(events);
        };
        parts.resetRtcLog = [this] { writer << QStringLiteral("reset"); };
        parts.shareLogFile = [this](LogShareFailure *failure) {
            // The callback's contract: false means failure with the details written to `failure`;
            // on success the argument is left untouched.
            if (shareFailure)
                *failure = *shareFailure;
            return !shareFailure;
        };
        // Replaces the earlier state, so a test that calls make() itself must create its signal
        // spies afterwards. The store and its contents stay.
        state = std::make_unique<DebugSwitchPageState>(parts);
    }
    void TearDown() override
    {
        setRootLogLevel(savedLevel);
    }
};

// The page words the failure in the person's language from its parts.
TEST_F(DebugSwitches, AFailedGetLogsTellsWhatWentWrongAndWhereTheFileIs)
{
    // The message, the folder that did not open and the file that was written, in that order; each
    // part has its own getter below.
    shareFailure = LogShareFailure{"Unable to open the folder /d", "/d", "/d/quorvel-logs.txt"};
    EXPECT_FALSE(state->shareLogs());
    EXPECT_TRUE(state->logsFailed());
    EXPECT_EQ(state->logsError(), "Unable to open the folder /d");
    EXPECT_EQ(state->logsUnopenedFolder(), "/d");
    EXPECT_EQ(state->logsFile(), "/d/quorvel-logs.txt");

    shareFailure.reset();
    // A later success has to clear the earlier failure, or the page would go on showing an
    // outdated error and path.
    EXPECT_TRUE(state->shareLogs());
    EXPECT_FALSE(state->logsFailed());
    EXPECT_EQ(state->logsFile(), "");
}

TEST_F(DebugSwitches, OpeningShowsTheValuesInForceAndTheProfileBitrates)
{
    make({/*iceGatheringContinually*/ false, /*showDebugOverlay*/ true});
    // Set before openPage(), which derives the verbose switch from the root level in force.
    setRootLogLevel(LogLevel::Finest);
    state->openPage();
    EXPECT_TRUE(state->loaded());
    EXPECT_TRUE(state->debugOverlay());
    EXPECT_FALSE(state->iceGatheringContinually());
    EXPECT_TRUE(state->verboseLog());
    EXPECT_TRUE(state->qualityFirst());
    EXPECT_TRUE(state->profileResolved());
    EXPECT_EQ(state->minBitrateKbps(), 500);
    EXPECT_EQ(state->maxBitrateKbps(), 8000);

    // A bad profiles file: "no profile", the switch does nothing, 0/0.
    profile.reset();
    // Opening again asks for the profile anew and drops the 500 and 8000 loaded before.
    state->openPage();
    EXPECT_FALSE(state->profileResolved());
    EXPECT_EQ(state->profileName(), "no profile");
    EXPECT_EQ(state->minBitrateKbps(), 0);
    EXPECT_EQ(state->maxBitrateKbps(), 0);
    QSignalSpy hints(state.get(), &DebugSwitchPageState::restartHintRequested);
    state->setSelectedProfile(true);
    EXPECT_EQ(hints.count(), 0);
    // Without a profile the press must not leave a stored choice that a later start would pick up.
    EXPECT_FALSE(store->contains(prefkeys::kSelectedProfile));
}

TEST_F(DebugSwitches, EachSwitchStoresItsValueAndOnlyVerboseActsWithoutRestart)
{
    state->openPage();
    QSignalSpy hints(state.get(), &DebugSwitchPageState::restartHintRequested);

    state->setShowDebugOverlay(true);
    EXPECT_TRUE(state->flagsInForce().showDebugOverlay) << "the overlay follows at once";
    EXPECT_TRUE(store->boolValue(prefkeys::kShowDebugOverlay, false));

    state->setSelectedProfile(false);
    // Switching off stores the other profile's name instead of removing the key.
    EXPECT_EQ(store->stringValue(prefkeys::kSelectedProfile, {}), "video_smoothness_first");
    state->setSelectedProfile(true);
    EXPECT_EQ(store->stringValue(prefkeys::kSelectedProfile, {}), "video_quality_first");

    // The start value is read, not assumed, so that the negation below is a real change whatever
    // the default is.
    const bool iceAtStart = state->flagsInForce().iceGatheringContinually;
    state->setIceGatheringContinually(!iceAtStart);
    EXPECT_EQ(state->flagsInForce().iceGatheringContinually, iceAtStart) << "keeps its start-up value";
    // The start value doubles as the fallback: had nothing been stored, the read would return it
    // and the comparison would fail.
    EXPECT_EQ(store->boolValue(prefkeys::kIceGatheringContinually, iceAtStart), !iceAtStart);
    // One hint for the overlay, two for the profile pressed twice, and one for ICE.
    EXPECT_EQ(hints.count(), 4);

    state->setVerbose(true);
    EXPECT_EQ(rootLogLevel(), LogLevel::Finest);
    state->setVerbose(false);
    // Switching off sets Info; it does not go back to the level in force before.
    EXPECT_EQ(rootLogLevel(), LogLevel::Info);
    EXPECT_EQ(hints.count(), 4) << "verbose logging needs no restart";

    // Reopened: ICE shows its start-up position again.
    state->openPage();
    // The stored value is the opposite by now, so the page shows what is in force and not what is
    // stored.
    EXPECT_EQ(state->iceGatheringContinually(), iceAtStart);
}

TEST_F(DebugSwitches, RtcLogsAskForAFolderKeepItWhileOneIsOnAndResetWhenBothGoOff)
{
    state->openPage();
    QSignalSpy asked(state.get(), &DebugSwitchPageState::folderRequested);

    // A cancelled picker leaves the switch off and the writer alone.
    state->toggleRtcLog(DebugSwitchPageState::StatsLog, true);
    // With no folder known yet, the press asks for one and waits for folderPicked() before
    // anything is switched on.
    ASSERT_EQ(asked.count(), 1);
    state->folderPicked(QString());
    EXPECT_FALSE(state->statsLog());
    EXPECT_TRUE(writer.isEmpty());

    state->toggleRtcLog(DebugSwitchPageState::StatsLog, true);
    // The answer applies to the switch whose press opened the picker, so the statistics log goes
    // on here.
    state->folderPicked(QStringLiteral("/tmp/logs"));
    EXPECT_TRUE(state->statsLog());
    EXPECT_EQ(state->logFolder(), "/tmp/logs");
    // The second switch uses the folder without asking.
    state->toggleRtcLog(DebugSwitchPageState::EventLog, true);
    // Both requests came from the two statistics presses; the event log added none.
    EXPECT_EQ(asked.count(), 2);
    // The event log is still on, so the writer is configured again with "0 1" instead of being
    // reset, and the folder stays.
    state->toggleRtcLog(DebugSwitchPageState::StatsLog, false);
    EXPECT_EQ(state->logFolder(), "/tmp/logs");
    state->toggleRtcLog(DebugSwitchPageState::EventLog, false);
    // Once the last switch is off the folder is forgotten, which is why the next press below opens
    // the picker again.
    EXPECT_EQ(state->logFolder(), "");
    // One call per change: statistics on, events on, statistics off, and a reset when the second
    // goes off. The cancelled picker left no entry.
    EXPECT_EQ(writer, QStringList({"configure /tmp/logs 1 0", "configure /tmp/logs 1 1",
                                   "configure /tmp/logs 0 1", "reset"}));

    // A page closed while the picker is open takes no late answer.
    state->toggleRtcLog(DebugSwitchPageState::EventLog, true);
    // Closing drops the pending request, so the folder that arrives next has no switch to turn on.
    state->pageClosed();
    state->folderPicked(QStringLiteral("/tmp/late"));
    EXPECT_FALSE(state->eventLog());
    // Still the four calls from above: neither the press, the closing nor the late folder reached
    // the writer.
    EXPECT_EQ(writer.size(), 4);
}

} // namespace
