#pragma once
// Size and frame-rate limits of the desktop capture, and the rules that turn a
// receiver's quality request into new limits. Pure functions: no engine here.

#include "common/present_constraints.h"

#include <QString>

#include <optional>

namespace quorvel {

inline constexpr int kMaxCaptureWidth = 3840;
inline constexpr int kMaxCaptureHeight = 2160;
inline constexpr double kDefaultCaptureFrameRate = 30.0;
// Frame rates a request may set; values outside are clamped into this range.
inline constexpr double kMinCaptureFrameRate = 1.0;
inline constexpr double kMaxCaptureFrameRate = 60.0;

// The content hint every video track gets: screen content favours detail
// (sharp text) over motion.
inline constexpr auto kVideoContentHint = "detail";

// The four values every capture of a session is made with. A session starts
// from the defaults; each applied quality change overwrites all four.
struct CaptureLimits {
    int maxWidth = kMaxCaptureWidth;
    int maxHeight = kMaxCaptureHeight;
    int decodeHeightLimit = 0; // 0 = none
    double frameRate = kDefaultCaptureFrameRate;

    bool operator==(const CaptureLimits &) const = default;
};

// The height the capture asks for: the decode limit when it lies in
// [1, maxHeight), else maxHeight.
int captureHeight(const CaptureLimits &limits);

// The limits after a quality request, or none when the request is ignored as
// a whole (no height or no frame rate, or a height that is zero or negative).
// A height above the maximum gives the maximum size whatever the width; a
// missing, zero or negative width follows the height at 16:9; a width above
// the maximum is clamped; the frame rate is clamped to the supported range.
// Every ignored or clamped value is logged.
std::optional<CaptureLimits> limitsForQualityChange(const PresentConstraints &constraints);

// The text of the quality request's log line: "resolution: W x H" with "null"
// for an absent value.
QString qualityRequestLogLine(const PresentConstraints &constraints);

// Sound goes with the capture only when it was asked for and the source is a
// whole screen: a window never carries sound.
inline bool captureWithSound(bool shareAudio, bool isScreenSource)
{
    return shareAudio && isScreenSource;
}

// The frame size the encoder gets for a source of the given size: the source
// scaled down (never up) to fit the limits with its aspect ratio kept, rounded
// down to even numbers as 4:2:0 video needs, and never below 2 x 2.
struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize &) const = default;
};
FrameSize fitFrameSize(FrameSize source, int maxWidth, int maxHeight);

} // namespace quorvel
