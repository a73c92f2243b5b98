// The virtual-display binding's contract and the screen-extension flow over
// a scripted plug-in and screen layout, with short durations.

#include "fake_virtual_display.h"
#include "log_capture.h"
#include "test_support.h"

#include "media/plugins/display_mode_switcher.h"
#include "media/plugins/screen_extension_flow.h"
#include "media/plugins/virtual_display.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvel;
using test::FakeScreenLayout;
using test::LogCapture;
using test::ScriptedVirtualDisplayPlugin;

namespace {

// Calls done() before it returns, so the flow goes on in the same call. The count shows whether a
// run got as far as asking for the switch.
class CountingSwitcher : public DisplayModeSwitcher
{
public:
    int switches = 0;
    void switchDisplayModeToExtend(std::function<void()> done) override
    {
        ++switches;
        done();
    }
};

// Reads the answer straight after the call and never spins an event loop, so it suits only a
// plug-in that answers before initialize() returns; no answer by then counts as false. The
// callback writes to a local of this function.
bool initialize(VirtualDisplay &display)
{
    bool result = false;
    display.initialize([&](bool ok, const QString &) { result = ok; });
    return result;
}

} // namespace

TEST(VirtualDisplayBinding, SendsEachMethodOnlyWhenTheContractAllows)
{
    auto owned = std::make_unique<ScriptedVirtualDisplayPlugin>();
    // The display takes ownership in the next line; this pointer stays usable for scripting and
    // inspection as long as the display lives.
    ScriptedVirtualDisplayPlugin *plugin = owned.get();
    VirtualDisplay display(std::move(owned));

    // Before initialize: start answers false, stop does nothing, nothing is sent.
    std::optional<bool> started = true;
    // The variable starts as true, so only a callback that really ran can turn it into false. The
    // checks follow without a wait: the refusal has to come within the call.
    display.startVirtualDisplay(100, 100, [&](std::optional<bool> value, const QString &) { started = value; });
    display.stopVirtualDisplay();
    EXPECT_EQ(started, false);
    EXPECT_TRUE(plugin->calls.isEmpty());

    ASSERT_TRUE(initialize(display));
    // A repeated initialize answers yes again, but the plug-in sees one call only, which the
    // method list below proves.
    ASSERT_TRUE(initialize(display));
    ASSERT_EQ(plugin->methods(), QStringList{"initialize"});
    // Empty options travel as an empty map under their key; the key is not left out.
    EXPECT_EQ(plugin->calls[0].second, (QVariantMap{{"options", QVariantMap()}}));

    display.startVirtualDisplay(2400, 1350, [&](std::optional<bool> value, const QString &) { started = value; });
    // The start is waited for instead of assumed to have reached the plug-in on return. The
    // assertion also keeps calls[1] in range.
    ASSERT_TRUE(test::waitFor([&] { return plugin->calls.size() == 2; }));
    EXPECT_EQ(plugin->calls[1].second, (QVariantMap{{"pixelWidth", 2400}, {"pixelHeight", 1350}}));
    display.stopVirtualDisplay();
    EXPECT_EQ(plugin->methods(), (QStringList{"initialize", "startVirtualDisplay", "stopVirtualDisplay"}));
}

TEST(VirtualDisplayBinding, ANullInitializeIsAnErrorAndLeavesItUninitialized)
{
    auto owned = std::make_unique<ScriptedVirtualDisplayPlugin>();
    // An empty optional scripts a null answer, which is a different thing from false: the test
    // expects an error text for it.
    owned->script.initializeAnswer.reset();
    ScriptedVirtualDisplayPlugin *plugin = owned.get();
    VirtualDisplay display(std::move(owned));
    QString error;
    display.initialize([&](bool, const QString &why) { error = why; });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(display.initialized());
    display.initialize([](bool, const QString &) {});
    EXPECT_EQ(plugin->methods().count("initialize"), 2); // asked again, as it never said yes
}

TEST(VirtualDisplayBinding, EventsReachOnlyTheirStream)
{
    LogCapture log(LogLevel::Fine);
    auto owned = std::make_unique<ScriptedVirtualDisplayPlugin>();
    ScriptedVirtualDisplayPlugin *plugin = owned.get();
    VirtualDisplay display(std::move(owned));
    // A spy records only what is emitted after it was made, so all four exist before the first
    // event.
    QSignalSpy started(display.events(), &VirtualDisplayEvents::virtualDisplayStarted);
    QSignalSpy stopped(display.events(), &VirtualDisplayEvents::virtualDisplayStopped);
    QSignalSpy errors(display.events(), &VirtualDisplayEvents::virtualDisplayError);
    QSignalSpy initialized(display.events(), &VirtualDisplayEvents::virtualDisplayInitialized);

    // The display was never initialized here, so events are delivered whether or not initialize
    // has run.
    plugin->emitEvent("virtualDisplayStarted", {{"displayId", 3}});
    plugin->emitEvent("virtualDisplayResized");
    ASSERT_EQ(started.size(), 1);
    // The stream carries the whole event: the name sits under "event" beside the fields, so
    // {displayId: 3} arrives as a map with two entries.
    EXPECT_EQ(started[0][0].toMap(), (QVariantMap{{"event", "virtualDisplayStarted"}, {"displayId", 3}}));
    // Sizes cannot be negative, so a sum of zero proves that each of the other three streams
    // stayed silent.
    EXPECT_EQ(stopped.size() + errors.size() + initialized.size(), 0);
    EXPECT_EQ(log.linesStartingWith("Event: "), QStringList{"Event: virtualDisplayStarted"});
    EXPECT_EQ(log.linesStartingWith("Unknown event: "), QStringList{"Unknown event: virtualDisplayResized"});
}

TEST(VirtualDisplayBinding, WithoutAnXDisplayTheLinuxPluginSaysNoAndSaysWhy)
{
    // The environment belongs to the whole process, so the value is kept for the tests that run
    // after this one.
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    // Unset before the plug-in is created, so neither its creation nor its later calls can find an
    // X server through the variable.
    qunsetenv("DISPLAY");
    LogCapture log;
    VirtualDisplay display(createVirtualDisplayPlugin());
    ASSERT_TRUE(initialize(display));
    std::optional<bool> supported = true;
    display.isSupported([&](std::optional<bool> value, const QString &) { supported = value; });
    EXPECT_EQ(supported, false);
    EXPECT_EQ(log.linesStartingWith("Virtual display: stand-in").size(), 2) << log.messages().join('\n').toStdString();
    // qgetenv gives an empty array for an unset variable and for an empty one alike; in both cases
    // DISPLAY stays unset.
    if (!savedDisplay.isEmpty())
        qputenv("DISPLAY", savedDisplay);
}

TEST(ScreenExtensionFlow, PixelSizeRoundsHalvesAwayFromZero)
{
    // Each side is multiplied by the scale and rounded on its own. 767 x 1.5 = 1150.5 must give
    // 1151, where rounding halves to even would give 1150; 1365 x 1.5 = 2047.5 gives 2048 under
    // either rule, so it cannot tell them apart. A missing scale counts as 1, and 720.6 to 721
    // rules out plain truncation.
    const struct {
        QSizeF logical;
        std::optional<double> scale;
        QSize pixels;
    } cases[] = {
        {{1920, 1080}, 1.25, {2400, 1350}},
        {{1365, 768}, 1.5, {2048, 1152}},
        {{1366, 767}, 1.5, {2049, 1151}}, // 1150.5 goes up
        {{1280, 720}, std::nullopt, {1280, 720}},
        {{1280.4, 720.6}, 1.0, {1280, 721}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScreenExtensionFlow::pixelSize({c.logical, c.scale}), c.pixels) << c.logical.width();
}

namespace {

// A flow over the scripted plug-in and layout, initialized, with durations a
// test chooses (the time-outs long unless a test waits for them).
struct FlowRig {
    // Members are destroyed in reverse order, so the flow goes before the switcher and the display
    // it points to, and the layout goes last, after the plug-in that was given its address. Keep
    // this order when adding members.
    FakeScreenLayout layout;
    // Owned by display; kept only to script the plug-in and read its calls.
    ScriptedVirtualDisplayPlugin *plugin = nullptr;
    std::unique_ptr<VirtualDisplay> display;
    CountingSwitcher switcher;
    // At this size and scale the flow must ask for 1920 x 1.25 = 2400 by 1080 x 1.25 = 1350
    // pixels. A test resets it to make reading the primary display fail.
    std::optional<PrimaryDisplayInfo> primary = PrimaryDisplayInfo{{1920, 1080}, 1.25};
    std::unique_ptr<ScreenExtensionFlow> flow;
    // Empty until finished has been emitted, which is what run() waits for.
    std::optional<std::pair<bool, DesktopSource>> result;

    // The lambdas below capture this, so a rig has to stay where it was built; moving it would
    // leave them pointing at the old object.
    FlowRig()
    {
        auto owned = std::make_unique<ScriptedVirtualDisplayPlugin>(&layout);
        plugin = owned.get();
        display = std::make_unique<VirtualDisplay>(std::move(owned));
        // Without this the binding would refuse each start with false and send nothing. It also
        // makes initialize the first recorded call, so the start is calls[1].
        display->initialize([](bool, const QString &) {});
        ScreenExtensionFlow::Parts parts;
        parts.display = display.get();
        parts.switcher = &switcher;
        // Looks at the member on each call, so a test may clear primary after the flow has been
        // built.
        parts.primaryDisplay = [this](QString *error) {
            if (!primary)
                *error = QStringLiteral("no primary screen");
            return primary;
        };
        parts.listScreens = [this](QString *error) { return layout.list(error); };
        // A case that wants a time-out shortens one of these through flow->timing() before it
        // calls run().
        parts.timing = {60000, 5, 60000};
        flow = std::make_unique<ScreenExtensionFlow>(std::move(parts));
        // The flow is sender and context at once, so the connection ends with it.
        QObject::connect(flow.get(), &ScreenExtensionFlow::finished, flow.get(),
                         [this](bool started, const DesktopSource &screen) { result.emplace(started, screen); });
    }

    // Returns false when the wait ends before the flow does. A result left from an earlier run
    // would satisfy the wait at once, so reset it before running the same rig again.
    bool run()
    {
        flow->start();
        return test::waitFor([&] { return result.has_value(); });
    }
    // Counts what reached the plug-in, not what was asked of the binding.
    int stops() const { return plugin->methods().count(QStringLiteral("stopVirtualDisplay")); }
};

} // namespace

TEST(ScreenExtensionFlow, StartedThenANewScreenAtTheSecondPollIsShared)
{
    LogCapture log;
    FlowRig rig;
    rig.plugin->script.screenAfterPolls = 2;
    ASSERT_TRUE(rig.run());
    EXPECT_TRUE(rig.result->first);
    EXPECT_EQ(rig.result->second.id, "7");
    EXPECT_EQ(rig.switcher.switches, 1);
    // A successful start leaves the virtual display running, since its screen is the one being
    // shared.
    EXPECT_EQ(rig.stops(), 0);
    EXPECT_EQ(rig.plugin->calls[1].second, (QVariantMap{{"pixelWidth", 2400}, {"pixelHeight", 1350}}));
    const QStringList lines = log.messages();
    for (const char *line : {"Starting virtual display", "Virtual display started", "Virtual display detected"})
        EXPECT_EQ(lines.count(line), 1) << line;
    EXPECT_FALSE(rig.flow->running());
}

// Each way a start can fail ends without a screen: nothing physical is shared
// in its place, the virtual display is stopped and the flow is free again.
TEST(ScreenExtensionFlow, EveryFailedStartEndsWithoutAScreen)
{
    // Each script runs on a finished rig just before run(), and the flow must then log exactly the
    // given line at the given level.
    const struct {
        const char *name;
        std::function<void(FlowRig &)> script;
        const char *logged; // a line that must be there
        LogLevel level;
    } cases[] = {
        {"no started event",
         [](FlowRig &r) {
             // With no started event coming, only the shortened time-out can end this start.
             r.plugin->script.startedAfterMs = -1;
             r.flow->timing().startedTimeoutMs = 100;
         },
         "Timed out waiting for virtual display to start", LogLevel::Warning},
        {"error before started",
         [](FlowRig &r) {
             r.plugin->script.errorBeforeStarted = true;
             r.plugin->script.startedAfterMs = -1;
         },
         "Virtual display error: {\"code\":3,\"event\":\"virtualDisplayError\"}", LogLevel::Severe},
        {"start refused",
         [](FlowRig &r) {
             // No event follows, so the refusal alone has to end the start; the rig's time-outs
             // stay long.
             r.plugin->script.startAnswer = false;
             r.plugin->script.startedAfterMs = -1;
         },
         "Failed to start virtual display", LogLevel::Warning},
        {"start answered null",
         [](FlowRig &r) {
             // A null answer ends the same way as false, down to the logged line.
             r.plugin->script.startAnswer.reset();
             r.plugin->script.startedAfterMs = -1;
         },
         "Failed to start virtual display", LogLevel::Warning},
        {"start never answered",
         [](FlowRig &r) {
             // Differs from the first case only in that the call itself stays unanswered; the log
             // line tells the two apart.
             r.plugin->script.answersStart = false;
             r.plugin->script.startedAfterMs = -1;
             r.flow->timing().startedTimeoutMs = 100;
         },
         "The virtual display start gave no answer", LogLevel::Warning},
        {"primary display unreadable", [](FlowRig &r) { r.primary.reset(); }, "Failed to read the primary display",
         LogLevel::Warning},
        {"listing fails right after started", [](FlowRig &r) { r.layout.failFromPoll = 2; },
         "Failed to query screen sources while waiting for virtual display", LogLevel::Warning},
        {"started but no new screen",
         [](FlowRig &r) {
             // Puts the new screen so many polls away that the 100 ms window closes first.
             r.plugin->script.screenAfterPolls = 1000;
             r.flow->timing().detectWindowMs = 100;
         },
         "Virtual display not detected within timeout; attempting display switch anyway.", LogLevel::Warning},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // A new rig for each case, so the counts of stops and switches start from zero.
        FlowRig rig;
        c.script(rig);
        ASSERT_TRUE(rig.run());
        EXPECT_FALSE(rig.result->first);
        EXPECT_TRUE(rig.result->second.id.isEmpty());
        // The stop is expected even where the start was refused, answered null or never answered.
        EXPECT_EQ(rig.stops(), 1);
        EXPECT_FALSE(rig.flow->running());
        // The list is searched for a whole message, so a line that merely contains the text does
        // not count.
        EXPECT_TRUE(log.messages(c.level).contains(c.logged)) << log.lines().join('\n').toStdString();
        // The display switch runs only once the started event came.
        EXPECT_EQ(rig.switcher.switches, QString(c.name) == "started but no new screen" ? 1 : 0);
    }
}

TEST(ScreenExtensionFlow, AnErrorEventEndsTheStartAtOnce)
{
    FlowRig rig; // the time-outs are a minute long
    rig.plugin->script.errorBeforeStarted = true;
    // The started event would come after 30 seconds and the time-outs after 60, so a run that ends
    // sooner can only have been ended by the error.
    rig.plugin->script.startedAfterMs = 30000;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(rig.run());
    EXPECT_FALSE(rig.result->first);
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST(ScreenExtensionFlow, ASecondStartReplacesTheSubscriptions)
{
    LogCapture log;
    FlowRig rig;
    ASSERT_TRUE(rig.run());
    // Otherwise the second run() would return at once with the first result.
    rig.result.reset();
    // A new id proves that the second result comes from the second start.
    rig.plugin->script.newScreen.id = "8";
    ASSERT_TRUE(rig.run());
    EXPECT_EQ(rig.result->second.id, "8");
    // Drops the lines of both runs, so only the two events sent by hand are counted. A
    // subscription left over from the first start would log each of them twice.
    log.clear();
    rig.plugin->emitEvent("virtualDisplayStarted");
    rig.plugin->emitEvent("virtualDisplayError");
    EXPECT_EQ(log.messages().count("Virtual display started"), 1);
    EXPECT_EQ(log.linesStartingWith("Virtual display error: ").size(), 1);
}

TEST(ScreenExtensionFlow, AStartWhileOneRunsDoesNothing)
{
    FlowRig rig;
    // Keeps the first start waiting for its event while the second one is made.
    rig.plugin->script.startedAfterMs = 50;
    rig.flow->start();
    rig.flow->start();
    ASSERT_TRUE(test::waitFor([&] { return rig.result.has_value(); }));
    EXPECT_EQ(rig.plugin->methods().count("startVirtualDisplay"), 1);
}
