/*
 * Turns a receiver's quality request into capture limits and fits frame sizes within such limits.
 * limitsForQualityChange either rejects a request as a whole or returns a complete set of limits,
 * settling the height first because a missing width is derived from it. captureHeight then applies
 * the decode limit, and fitFrameSize works out the even-sized frame for a given source.
 */
#include "media/capture/capture_limits.h"

#include "base/logging.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

QString orNull(const std::optional<int64_t> &value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

} // namespace

int captureHeight(const CaptureLimits &limits)
{
    // With a maxHeight of 2160, a decode limit of 1080 gives 1080, while 0 or 2160 leaves 2160.
    if (limits.decodeHeightLimit >= 1 && limits.decodeHeightLimit < limits.maxHeight)
        return limits.decodeHeightLimit;
    return limits.maxHeight;
}

QString qualityRequestLogLine(const PresentConstraints &constraints)
{
    return QStringLiteral("Received quality change request. resolution: %1 x %2")
        .arg(orNull(constraints.width), orNull(constraints.height));
}

std::optional<CaptureLimits> limitsForQualityChange(const PresentConstraints &constraints)
{
    // A missing width is accepted, since one can be derived from the height.
    if (!constraints.height || !constraints.frameRate)
        return std::nullopt;
    // Receiver values are 64-bit: compare before narrowing, so an absurd value
    // is clamped rather than wrapped into a plausible one.
    const int64_t height = *constraints.height;
    if (height <= 0) {
        appLogger().warning(QStringLiteral("Ignored quality change with height %1").arg(height));
        return std::nullopt;
    }

    CaptureLimits limits;
    // The requested width is not looked at here: 1000 x 4320 becomes 3840 x 2160.
    if (height > kMaxCaptureHeight) {
        limits.maxWidth = kMaxCaptureWidth;
        limits.maxHeight = kMaxCaptureHeight;
    } else {
        // The height is now between 1 and 2160, so the cast loses nothing. The width below
        // multiplies before dividing to keep precision: 1080 gives 1920, and 500 gives 888.
        limits.maxHeight = static_cast<int>(height);
        // The full width divided by (full height / height), fraction dropped.
        const int followingWidth = static_cast<int>(
            static_cast<long long>(kMaxCaptureWidth) * height / kMaxCaptureHeight);
        // A width within range is kept even when it does not match 16:9; only a missing or
        // non-positive one follows the height.
        if (!constraints.width) {
            limits.maxWidth = followingWidth;
        } else if (*constraints.width <= 0) {
            appLogger().warning(QStringLiteral("Ignored quality change width %1, using %2")
                                    .arg(*constraints.width)
                                    .arg(followingWidth));
            limits.maxWidth = followingWidth;
        } else if (*constraints.width > kMaxCaptureWidth) {
            appLogger().warning(QStringLiteral("Clamped quality change width %1 to %2")
                                    .arg(*constraints.width)
                                    .arg(kMaxCaptureWidth));
            limits.maxWidth = kMaxCaptureWidth;
        } else {
            limits.maxWidth = static_cast<int>(*constraints.width);
        }
    }

    // Clamped while still 64-bit, so a huge value cannot wrap. A negative limit becomes 0, which
    // captureHeight takes as no limit.
    limits.decodeHeightLimit = static_cast<int>(
        std::clamp<int64_t>(constraints.decodeHeightLimit, 0, std::numeric_limits<int>::max()));
    const double rate = static_cast<double>(*constraints.frameRate);
    limits.frameRate = std::clamp(rate, kMinCaptureFrameRate, kMaxCaptureFrameRate);
    // clamp returns a value within the range unchanged, so any difference means that it was
    // adjusted: 120 becomes 60 and 0 becomes 1.
    if (limits.frameRate != rate) {
        appLogger().warning(QStringLiteral("Clamped quality change frame rate %1 to %2")
                                .arg(rate)
                                .arg(limits.frameRate));
    }
    return limits;
}

FrameSize fitFrameSize(FrameSize source, int maxWidth, int maxHeight)
{
    // Drops an odd last pixel and then enforces the minimum: 721 becomes 720, and 1 becomes 2.
    const auto even = [](long long v) { return static_cast<int>(std::max(2LL, v - v % 2)); };
    // Without a usable source size there is no ratio to keep, so the limits themselves become the
    // frame size. This also keeps zero out of the divisions below.
    if (source.width <= 0 || source.height <= 0 || maxWidth <= 0 || maxHeight <= 0)
        return {even(std::max(maxWidth, 2)), even(std::max(maxHeight, 2))};
    // The tighter side decides, and 1.0 prevents enlarging. A 1366 x 768 source within 1280 x 720
    // is scaled by 1280 / 1366, giving 1280 x 719, and the height is then evened to 718.
    const double scale = std::min({1.0, double(maxWidth) / source.width,
                                   double(maxHeight) / source.height});
    // The small epsilon keeps 1920 * (1280 / 1920.0) from flooring to 1279.
    return {even(static_cast<long long>(std::floor(source.width * scale + 1e-6))),
            even(static_cast<long long>(std::floor(source.height * scale + 1e-6)))};
}

} // namespace quorvel
