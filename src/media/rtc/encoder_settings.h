#pragma once
// The one home of the video encoder's and H.264 payloader's settings: what the
// session's pipeline sets on x264enc and rtph264pay, and what the encoder
// benchmark measures. The bitrate is not here: it follows the encoder profile
// and the sent size while the session plays (encoder_profiles.h).

#include <QSize>

#include <gst/gst.h>

namespace quorvel {

struct X264Settings {
    // "superfast" up to 1920x1080, "ultrafast" above.
    const char *speedPreset = "superfast";
    // Zero latency, with the still-image tuning of screen content ("detail":
    // sharp text matters more than smooth motion).
    const char *tune = "zerolatency+stillimage";
    // Slice threads: two up to 1920x1080, four above.
    int threads = 2;
    int bframes = 0;
    int keyIntMax = 120;        // frames between scheduled key frames
    int vbvBufCapacityMs = 300; // the rate control's buffer
    // Scene cuts in scrolling text would make a key frame about once a second.
    const char *optionString = "scenecut=0";
};

struct H264PayloaderSettings {
    int configInterval = -1; // parameter sets with every key frame
    int mtu = 1200;
    const char *aggregateMode = "zero-latency";
};

// What the encoder's output caps ask for: a profile every receiver decodes.
inline constexpr char kH264ProfileCaps[] = "video/x-h264,profile=constrained-baseline";

// The encoder's settings for frames of that size.
X264Settings x264SettingsFor(QSize frameSize);
void applyX264Settings(GstElement *encoder, const X264Settings &settings);
void applyH264PayloaderSettings(GstElement *payloader, const H264PayloaderSettings &settings = {});

} // namespace quorvel
