// The Windows form of the display-mode switch, over an injected environment,
// file system and process runner: which DisplaySwitch.exe it runs, with what,
// and what it logs.

#include "log_capture.h"

#include "media/plugins/display_mode_switcher.h"

#include <gtest/gtest.h>

using namespace quorvel;
using test::LogCapture;

namespace {

// The rig answers the switcher's questions from plain fields and records what it runs and how long
// it waits. Both the run and the wait call their continuation at once, so the whole switch is over
// when switchDisplayModeToExtend() returns, and the tests can compare directly. They set the
// fields first, then build the switcher from environment(). The last test uses the switcher made
// by createDisplayModeSwitcher() instead and changes the real environment of the process.
struct Rig {
    std::optional<QString> systemRoot = QStringLiteral("C:\\Windows");
    QStringList files;
    DisplaySwitchRun outcome;
    QList<QPair<QString, QStringList>> runs;
    QList<int> waits;

    // The functions capture this, so the rig has to outlive the switcher that gets them.
    DisplaySwitchEnvironment environment()
    {
        DisplaySwitchEnvironment env;
        env.variable = [this](const QString &name) {
            // Any other variable counts as unset.
            return name == u"SystemRoot" ? systemRoot : std::nullopt;
        };
        // Paths are compared as exact text, so the switcher must build them with the same
        // separators and case.
        env.isFile = [this](const QString &path) { return files.contains(path); };
        env.run = [this](const QString &program, const QStringList &arguments,
                         std::function<void(const DisplaySwitchRun &)> ended) {
            runs.append({program, arguments});
            ended(outcome);
        };
        // The time is only noted down, so the tests do not really wait.
        env.wait = [this](int ms, std::function<void()> then) {
            waits << ms;
            then();
        };
        return env;
    }
};

} // namespace

TEST(DisplaySwitch, RunsTheFirstCandidateThatExistsWithExtend)
{
    // The first two rows fix the order: Sysnative wins when both exist, and System32 is next. In
    // the last three rows the program's file does exist in the rig, so it is the check of
    // SystemRoot that prevents the run and not a missing file.
    const struct {
        const char *name;
        std::optional<QString> root;
        QStringList files;
        QString ran; // "" for no run
        QString logged;
    } cases[] = {
        {"Sysnative first", "C:\\Windows",
         {"C:\\Windows\\Sysnative\\DisplaySwitch.exe", "C:\\Windows\\System32\\DisplaySwitch.exe"},
         "C:\\Windows\\Sysnative\\DisplaySwitch.exe", "Using DisplaySwitch path: C:\\Windows\\Sysnative\\DisplaySwitch.exe"},
        {"System32 without Sysnative", "C:\\Windows", {"C:\\Windows\\System32\\DisplaySwitch.exe"},
         "C:\\Windows\\System32\\DisplaySwitch.exe", "Using DisplaySwitch path: C:\\Windows\\System32\\DisplaySwitch.exe"},
        {"SysWOW64 last", "D:\\WINNT", {"D:\\WINNT\\SysWOW64\\DisplaySwitch.exe"}, "D:\\WINNT\\SysWOW64\\DisplaySwitch.exe",
         "Using DisplaySwitch path: D:\\WINNT\\SysWOW64\\DisplaySwitch.exe"},
        {"none exists", "C:\\Windows", {"C:\\DisplaySwitch.exe"}, "",
         "DisplaySwitch.exe not found in candidate locations; skipping display mode switch."},
        {"SystemRoot missing", std::nullopt, {"C:\\Windows\\System32\\DisplaySwitch.exe"}, "",
         "SystemRoot environment variable missing; skipping display mode switch."},
        {"SystemRoot relative", "Windows", {"Windows\\System32\\DisplaySwitch.exe"}, "",
         "SystemRoot is not an absolute Windows directory; skipping display mode switch."},
        {"SystemRoot climbing out", "C:\\Windows\\..\\Temp", {"C:\\Windows\\..\\Temp\\System32\\DisplaySwitch.exe"}, "",
         "SystemRoot is not an absolute Windows directory; skipping display mode switch."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Rig rig;
        rig.systemRoot = c.root;
        rig.files = c.files;
        WindowsDisplayModeSwitcher switcher(rig.environment());
        bool done = false;
        switcher.switchDisplayModeToExtend([&] { done = true; });
        // The callback comes in the skipped cases too, so a caller that waits for it can go on.
        EXPECT_TRUE(done);
        if (c.ran.isEmpty()) {
            EXPECT_TRUE(rig.runs.isEmpty());
            // The whole list is compared, so a skip logs this one warning and no other.
            EXPECT_EQ(log.messages(LogLevel::Warning), QStringList{c.logged});
        } else {
            ASSERT_EQ(rig.runs.size(), 1);
            EXPECT_EQ(rig.runs[0].first, c.ran);
            EXPECT_EQ(rig.runs[0].second, QStringList{"/extend"});
            // One wait of the settling time belongs to a run; it stands between starting the tool
            // and the callback.
            EXPECT_EQ(rig.waits, QList<int>{WindowsDisplayModeSwitcher::kSettleMs});
            EXPECT_TRUE(log.messages(LogLevel::Info).contains(c.logged));
        }
    }
}

TEST(DisplaySwitch, LogsHowTheToolEnded)
{
    // A text in the last field means that the tool could not be run, and that gives the Severe
    // line. Otherwise the exit code decides: 0 logs the output, 5 logs the code and the error
    // text.
    const struct {
        DisplaySwitchRun outcome;
        LogLevel level;
        QString line;
    } cases[] = {
        {{0, "extended", "", ""}, LogLevel::Info, "DisplaySwitch.exe succeeded: extended"},
        {{5, "", "access denied", ""}, LogLevel::Warning, "DisplaySwitch.exe failed (exit 5): access denied"},
        {{-1, "", "", "no such program"}, LogLevel::Severe, "Error while switching display mode to extend"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        LogCapture log;
        Rig rig;
        // Together with the default C:\Windows this is enough for the switcher to reach the run.
        rig.files = {"C:\\Windows\\System32\\DisplaySwitch.exe"};
        rig.outcome = c.outcome;
        WindowsDisplayModeSwitcher switcher(rig.environment());
        bool done = false;
        switcher.switchDisplayModeToExtend([&] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_TRUE(log.messages(c.level).contains(c.line)) << log.lines().join('\n').toStdString();
    }
}

TEST(DisplaySwitch, WithoutAnXDisplayTheLinuxSwitchSkipsWithAWarning)
{
    // The variable belongs to the whole process, so it is saved here and put back for later tests.
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    LogCapture log;
    bool done = false;
    createDisplayModeSwitcher()->switchDisplayModeToExtend([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(log.messages(LogLevel::Warning), QStringList{"No X display; skipping display mode switch."});
    // qgetenv() gives an empty value for an unset variable; in that case DISPLAY stays unset
    // rather than becoming an empty string.
    if (!savedDisplay.isEmpty())
        qputenv("DISPLAY", savedDisplay);
}
