/*
 * Checks the rules that turn a receiver's wishes and a source's size into what is captured, and
 * how refusals are logged. Most tests walk a table of inputs and expected results and call one
 * function per row, so no display, sound server or network is needed. Limits come from
 * limitsForQualityChange(), captureHeight() picks the height that counts within such limits, and
 * fitFrameSize() scales a source into a width and height. Where the log matters, a LogCapture is
 * alive during the call and is queried afterwards.
 */
#include "log_capture.h"
#include "media/capture/capture_errors.h"
#include "media/capture/capture_limits.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The decode limit wins only when it is above 0 and below maxHeight; otherwise the result is
// maxHeight.
struct HeightCase {
    int maxHeight;
    int decodeHeightLimit;
    int expected;
};

TEST(CaptureLimits, CaptureHeightHonoursDecodeLimitOnlyBelowMaximum)
{
    // 720 under 2160 wins and even 1 does, while 0 and -5 count as no limit and 4000 cannot raise
    // the height above 2160.
    const HeightCase cases[] = {
        {2160, 720, 720},  {2160, 0, 2160},    {2160, -5, 2160}, {2160, 2160, 2160},
        {2160, 4000, 2160}, {1080, 1, 1},      {720, 1080, 720},
    };
    for (const auto &c : cases) {
        CaptureLimits limits;
        limits.maxHeight = c.maxHeight;
        limits.decodeHeightLimit = c.decodeHeightLimit;
        EXPECT_EQ(captureHeight(limits), c.expected)
            << "max " << c.maxHeight << " limit " << c.decodeHeightLimit;
    }
}

// An empty `expected` means the request is ignored as a whole, so no limits come out of it.
struct QualityCase {
    const char *name;
    PresentConstraints request;
    std::optional<CaptureLimits> expected;
};

TEST(CaptureLimits, QualityChangeRules)
{
    using L = CaptureLimits;
    // A request lists frame rate, width, height and decode limit; the limits list width, height,
    // decode limit and frame rate. A missing width is height x 16 / 9 with the fraction cut off:
    // 1000 gives 1777.8, so 1777. A height above 2160 yields 3840 x 2160 even if the width was
    // 640. Cut to 32 bits, 2^32 + 720 would pass for 720, hence the rows near the end.
    const QualityCase cases[] = {
        {"height 1080 follows 16:9", {30, {}, 1080, 0}, L{1920, 1080, 0, 30.0}},
        {"height 720", {15, {}, 720, 0}, L{1280, 720, 0, 15.0}},
        {"fraction dropped", {30, {}, 1000, 0}, L{1777, 1000, 0, 30.0}},
        {"height 2160 no width", {30, {}, 2160, 0}, L{3840, 2160, 0, 30.0}},
        {"given width kept", {30, 1000, 720, 0}, L{1000, 720, 0, 30.0}},
        {"too tall clamps whatever the width", {30, 640, 3000, 0}, L{3840, 2160, 0, 30.0}},
        {"decode limit carried", {24, {}, 1080, 720}, L{1920, 1080, 720, 24.0}},
        {"no height ignored", {30, 1280, {}, 0}, std::nullopt},
        {"no frame rate ignored", {{}, 1280, 720, 0}, std::nullopt},
        // Values a broken receiver may send: never divided by, never passed on.
        {"zero height ignored", {30, 1280, 0, 0}, std::nullopt},
        {"negative height ignored", {30, {}, -720, 0}, std::nullopt},
        {"zero width follows height", {30, 0, 720, 0}, L{1280, 720, 0, 30.0}},
        {"negative width follows height", {30, -4, 1080, 0}, L{1920, 1080, 0, 30.0}},
        {"huge width clamped", {30, 100000, 1080, 0}, L{3840, 1080, 0, 30.0}},
        {"zero frame rate clamped up", {0, {}, 720, 0}, L{1280, 720, 0, 1.0}},
        {"negative frame rate clamped up", {-30, {}, 720, 0}, L{1280, 720, 0, 1.0}},
        {"absurd frame rate clamped down", {100000, {}, 720, 0}, L{1280, 720, 0, 60.0}},
        {"tiny height kept", {30, {}, 1, 0}, L{1, 1, 0, 30.0}},
        // 64-bit values beyond int must clamp, not wrap into a plausible size.
        {"height past 32 bits clamps", {30, {}, (int64_t{1} << 32) + 720, 0}, L{3840, 2160, 0, 30.0}},
        {"width past 32 bits clamps", {30, (int64_t{1} << 32) + 640, 720, 0}, L{3840, 720, 0, 30.0}},
        {"decode limit past 32 bits", {30, {}, 720, (int64_t{1} << 40)}, L{1280, 720, 2147483647, 30.0}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(limitsForQualityChange(c.request), c.expected) << c.name;
    }
}

TEST(CaptureLimits, OddValuesAreLoggedWhenIgnoredOrClamped)
{
    test::LogCapture log;
    EXPECT_FALSE(limitsForQualityChange({30, {}, 0, 0}));
    // Two odd values in one request, a frame rate of 0 and a width of 100000: it is still
    // accepted, and each value gets its own warning.
    EXPECT_TRUE(limitsForQualityChange({0, 100000, 720, 0}));
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("Ignored quality change with height 0")), 1);
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("Clamped quality change width 100000")), 1);
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("Clamped quality change frame rate 0")), 1);
    // Emptied so that the last check sees only what an ordinary request logs, which is nothing.
    log.clear();
    EXPECT_TRUE(limitsForQualityChange({30, 1280, 720, 0}));
    EXPECT_TRUE(log.records().empty());
}

TEST(CaptureLimits, RequestLogLineShowsNullForAbsentValues)
{
    EXPECT_EQ(qualityRequestLogLine({30, 1280, 720, 0}),
              QStringLiteral("Received quality change request. resolution: 1280 x 720"));
    EXPECT_EQ(qualityRequestLogLine({30, {}, 720, 0}),
              QStringLiteral("Received quality change request. resolution: null x 720"));
    // A default request has neither width nor height, and it must still give a readable line.
    EXPECT_EQ(qualityRequestLogLine({}),
              QStringLiteral("Received quality change request. resolution: null x null"));
}

TEST(CaptureLimits, SoundOnlyWithAWholeScreen)
{
    // Both conditions have to hold; either one alone leaves the capture silent.
    EXPECT_TRUE(captureWithSound(true, true));
    EXPECT_FALSE(captureWithSound(true, false));
    EXPECT_FALSE(captureWithSound(false, true));
    EXPECT_FALSE(captureWithSound(false, false));
}

// The result must fit both maxima, keep the source's proportions, have even sides and be at least
// 2 x 2.
struct FitCase {
    FrameSize source;
    int maxWidth;
    int maxHeight;
    FrameSize expected;
};

TEST(CaptureLimits, FrameSizeFitsLimitsKeepsAspectAndIsEven)
{
    // The tighter side sets the scale. For 3840 x 2160 in 1777 x 1000 that is the width: 2160 x
    // 1777 / 3840 is 999.6, cut to 999 and then to the even 998, while 1777 becomes 1776. For 1920
    // x 1200 in 1280 x 720 it is the height, at 0.6, which gives 1152 x 720.
    const FitCase cases[] = {
        {{1920, 1080}, 3840, 2160, {1920, 1080}}, // never scaled up
        {{1920, 1080}, 1280, 720, {1280, 720}},
        {{3840, 2160}, 1777, 1000, {1776, 998}},  // odd results rounded down to even
        {{1920, 1200}, 1280, 720, {1152, 720}},   // height is the tighter limit
        {{801, 601}, 3840, 2160, {800, 600}},     // odd window sizes made even
        {{1, 1}, 3840, 2160, {2, 2}},             // never below 2 x 2
        {{1920, 1080}, 1, 1, {2, 2}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fitFrameSize(c.source, c.maxWidth, c.maxHeight), c.expected)
            << c.source.width << "x" << c.source.height << " in " << c.maxWidth << "x"
            << c.maxHeight;
    }
}

TEST(CaptureErrors, RefusedPermissionIsAWarningAnyOtherFailureSevere)
{
    struct Case {
        const char *error;
        const char *details;
        LogLevel level;
    };
    // The wording decides, whatever its case, and it may stand in the error or only in the
    // details, as in the "Not authorized" row. An empty error is no sign of a refusal and so stays
    // severe.
    const Case cases[] = {
        {"NotAllowedError: Permission denied by system", "", LogLevel::Warning},
        {"notallowederror", "", LogLevel::Warning},
        {"SCREENREQUESTPERMISSIONS refused", "", LogLevel::Warning},
        {"Failed to connect: Access denied", "", LogLevel::Warning},
        {"Could not open resource for reading", "Not authorized to access resource.", LogLevel::Warning},
        {"no screen 3", "", LogLevel::Severe},
        {"Internal data stream error.", "streaming stopped, reason not-negotiated", LogLevel::Severe},
        {"", "", LogLevel::Severe},
    };
    for (const Case &c : cases) {
        // A fresh capture for each row, so that exactly one record can be demanded each time.
        test::LogCapture log;
        logCaptureError(QStringLiteral("getDisplayMedia"), QString::fromUtf8(c.error), QString::fromUtf8(c.details));
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].level, c.level) << c.error;
        EXPECT_EQ(log.records()[0].message, "getDisplayMedia");
        EXPECT_EQ(log.records()[0].error, QString::fromUtf8(c.error));
    }
}

} // namespace
