/*
 * Checks how one EventTracker passes an event to two receivers: a telemetry client that gets one
 * finished property list, and an analytics client that gets the name, category, properties and
 * target separately. The fixture gives the tracker its analytics fake at construction and sets two
 * common properties, while telemetry is attached by withTelemetry(), so a test decides whether an
 * event comes before or after telemetry exists. Both fakes append to a `sent` vector, which the
 * tests read back after the calls.
 */
#include "base/event_tracking.h"
#include "log_capture.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

struct Sent {
    QString name;
    EventProperties properties;
};

class FakeTelemetry : public TelemetryClient
{
public:
    // The time argument is left out of what is kept, so no expectation here depends on the clock.
    void trackEvent(const QString &name, const EventProperties &properties, const QDateTime &) override
    {
        sent.push_back({name, properties});
    }
    std::vector<Sent> sent;
};

// Keeps what the tracker hands the analytics client; the client builds its
// own copy of the properties from it.
class FakeAnalytics : public AnalyticsClient
{
public:
    // Category and target have their own fields here, whereas telemetry receives them as
    // "category" and "target" entries among the properties.
    struct Call {
        QString name;
        EventCategory category;
        EventProperties properties;
        QVariant target;
    };
    void configure(const QString &, const QString &, const TelemetryDeviceInfo &, const QString &,
                   const QString &) override
    {
    }
    // Kept apart from the properties of each call, so a test can tell forwarded common properties
    // from ones mixed into an event.
    void setCommonProperty(const QString &key, const QString &value) override { common.set(key, value); }
    void setEventMode(std::optional<EventMode> m) override { mode = m; }
    void track(const QString &name, EventCategory category, const EventProperties &properties,
               const QVariant &target) override
    {
        sent.push_back({name, category, properties, target});
    }
    EventProperties common;
    std::optional<EventMode> mode;
    std::vector<Call> sent;
};

class EventTrackingTest : public ::testing::Test
{
protected:
    EventTrackingTest() : analytics(std::make_shared<FakeAnalytics>()), tracker(analytics)
    {
        // The order of these two calls matters: key lists compared below expect instance_id before
        // display_code.
        tracker.setCommonProperty("instance_id", "inst");
        tracker.setCommonProperty("display_code", "12345678");
    }
    void withTelemetry() { tracker.setTelemetryClient(telemetry); }

    // Must stay declared above tracker: members are built in declaration order, and the tracker's
    // constructor is given this pointer.
    std::shared_ptr<FakeAnalytics> analytics;
    std::shared_ptr<FakeTelemetry> telemetry = std::make_shared<FakeTelemetry>();
    EventTracker tracker;
};

} // namespace

TEST_F(EventTrackingTest, BuildsPropertiesInOrderForBothServices)
{
    withTelemetry();
    tracker.setEventMode(EventMode::webrtc);
    tracker.trackWithAnalytics("click_touchback", EventCategory::session,
                               {{"display_code", "typed"}, {"extra", 1}}, QStringLiteral("on"));

    ASSERT_EQ(telemetry->sent.size(), 1u);
    // The order is given properties, then common ones not yet present, then category, target and
    // mode. display_code is both given and common, so it is listed once and the result has six
    // entries, not seven.
    const EventProperties expected{
        {"display_code", "12345678"}, // the common property wins, in the given one's place
        {"extra", 1},
        {"instance_id", "inst"},
        {"category", "session"},
        {"target", "on"},
        {"mode", "webrtc"},
    };
    EXPECT_EQ(telemetry->sent[0].properties, expected);

    // The analytics client gets the same event, with the common properties
    // and the mode it was told about.
    ASSERT_EQ(analytics->sent.size(), 1u);
    const auto &call = analytics->sent[0];
    EXPECT_EQ(call.name, "click_touchback");
    EXPECT_EQ(call.category, EventCategory::session);
    // "typed" survives here because the tracker hands analytics the given properties unmerged; the
    // common value reaches that client only through setCommonProperty.
    EXPECT_EQ(call.properties, (EventProperties{{"display_code", "typed"}, {"extra", 1}}));
    EXPECT_EQ(call.target.toString(), "on");
    EXPECT_EQ(analytics->common, (EventProperties{{"instance_id", "inst"}, {"display_code", "12345678"}}));
    EXPECT_EQ(analytics->mode, EventMode::webrtc);
}

TEST_F(EventTrackingTest, ModeOnlyOnSessionAndAnnotationEventsWhileSet)
{
    withTelemetry();
    struct Case {
        std::optional<EventMode> mode;
        EventCategory category;
        QString expectedMode; // empty: no "mode"
    } cases[] = {
        {EventMode::webrtc, EventCategory::menu, {}},
        {EventMode::webrtc, EventCategory::session, "webrtc"},
        {EventMode::castToDevice, EventCategory::annotation, "cast_to_device"},
        {EventMode::castToDevice, EventCategory::setting, {}},
        {EventMode::castToDevice, EventCategory::system, {}},
        {std::nullopt, EventCategory::session, {}},
    };
    for (const auto &c : cases) {
        // Emptied each round so that the size check below counts this case's event alone.
        telemetry->sent.clear();
        tracker.setEventMode(c.mode);
        tracker.trackWithAnalytics("e", c.category);
        ASSERT_EQ(telemetry->sent.size(), 1u);
        const EventProperties &props = telemetry->sent[0].properties;
        EXPECT_EQ(props.value("mode").toString(), c.expectedMode) << eventCategoryName(c.category).toStdString();
        // An absent key and an empty value both read as empty text above, so presence is checked
        // on its own.
        EXPECT_EQ(props.contains("mode"), !c.expectedMode.isEmpty());
        EXPECT_FALSE(props.contains("target"));
        // Analytics is told the mode in every case, even for a menu event whose telemetry
        // properties leave it out.
        EXPECT_EQ(analytics->mode, c.mode);
    }
}

TEST_F(EventTrackingTest, DiagnosticEventsCarryOnlyCommonProperties)
{
    // This event is not queued either: once telemetry is attached, the next one is the single
    // entry in `sent`.
    tracker.trackDiagnosticEvent("pc_state", {{"state", "connected"}});
    EXPECT_TRUE(telemetry->sent.empty()); // dropped before telemetry exists

    withTelemetry();
    tracker.setEventMode(EventMode::webrtc);
    test::LogCapture log;
    tracker.trackDiagnosticEvent("pc_state", {{"state", "connected"}});
    ASSERT_EQ(telemetry->sent.size(), 1u);
    // Neither "category" nor "mode" appears, although a mode is set; diagnostic events skip the
    // additions that trackWithAnalytics makes.
    EXPECT_EQ(telemetry->sent[0].properties.keys(), (QStringList{"state", "instance_id", "display_code"}));
    EXPECT_TRUE(analytics->sent.empty());
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(EventTrackingTest, BeforeTelemetryEventsAreLoggedAndGoToAnalyticsOnly)
{
    test::LogCapture log;
    tracker.trackWithAnalytics("launch", EventCategory::system);
    EXPECT_EQ(log.messages(LogLevel::Info), QStringList{"Track event: launch"});
    EXPECT_TRUE(telemetry->sent.empty());
    ASSERT_EQ(analytics->sent.size(), 1u);
    EXPECT_EQ(analytics->sent[0].name, "launch");
    EXPECT_EQ(analytics->sent[0].category, EventCategory::system);
    // The two common properties set by the fixture are not in the call; analytics already holds
    // them from setCommonProperty.
    EXPECT_TRUE(analytics->sent[0].properties.entries().empty());
    // A target left out by the caller arrives as an invalid QVariant, which differs from an empty
    // string.
    EXPECT_FALSE(analytics->sent[0].target.isValid());
}

TEST_F(EventTrackingTest, QmlCallsNameTheCategoryAndModeAsText)
{
    withTelemetry();
    tracker.setMode("cast_to_device");
    tracker.track("click_pen", "annotation", {{"colour", "red"}});
    // "nonsense" names no category, so the event is dropped; the size check below still finds only
    // click_pen.
    tracker.track("bad", "nonsense");
    ASSERT_EQ(telemetry->sent.size(), 1u);
    EXPECT_EQ(telemetry->sent[0].properties.value("mode").toString(), "cast_to_device");
    EXPECT_EQ(telemetry->sent[0].properties.value("colour").toString(), "red");
    // Empty text clears the mode, the text form of passing std::nullopt to setEventMode.
    tracker.setMode("");
    EXPECT_FALSE(tracker.eventMode().has_value());
}
