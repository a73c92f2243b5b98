#pragma once
// The one home of the video encoders' and payloaders' settings: what the
// session's pipeline sets on x264enc and rtph264pay, or on vp8enc / vp9enc and
// their payloaders when the receiver chose VP8 or VP9, and what the encoder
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

// VP8 and VP9 in real time: one pass, constant bitrate, frames never held
// back, a frame lost on the way breaks no more than the frames up to the next
// key frame, and key frames on request (the encoder base answers the
// force-key-unit event). The speed holds 1080p30 with two threads on a busy
// 8-core machine (vp8 cpu-used 16: 57 fps, vp9 cpu-used 8: 52 fps, measured
// with a moving test pattern while others built and tested beside it).
struct VpxSettings {
    qint64 deadline = 1; // realtime
    const char *endUsage = "cbr";
    int cpuUsed = 16;
    int threads = 2;
    const char *errorResilient = "default";
    int lagInFrames = 0;
    int keyframeMaxDist = 120; // as x264's key-int-max
    // The rate control's buffer, in ms, as x264's vbv-buf-capacity.
    int bufferSizeMs = 300;
    int bufferInitialSizeMs = 200;
    int bufferOptimalSizeMs = 250;
    // VP8 only: partitions of the entropy-coded data (log2), one per thread.
    int tokenPartitions = 1;
    // VP9 only: tile columns (log2) and row-based multithreading.
    int tileColumns = 1;
    bool rowMultithreading = true;
};

struct VpxPayloaderSettings {
    int mtu = 1200;
    // A 15-bit picture id, which receivers use to tell lost frames.
    const char *pictureIdMode = "15-bit";
};

// What the encoder's output caps ask for: a profile every receiver decodes.
inline constexpr char kH264ProfileCaps[] = "video/x-h264,profile=constrained-baseline";

// The encoder's settings for frames of that size.
X264Settings x264SettingsFor(QSize frameSize);
void applyX264Settings(GstElement *encoder, const X264Settings &settings);
void applyH264PayloaderSettings(GstElement *payloader, const H264PayloaderSettings &settings = {});

// vp8enc's (vp8: true) or vp9enc's settings for frames of that size.
VpxSettings vpxSettingsFor(bool vp8, QSize frameSize);
void applyVpxSettings(GstElement *encoder, const VpxSettings &settings);
void applyVpxPayloaderSettings(GstElement *payloader, const VpxPayloaderSettings &settings = {});

// The encoder's target bitrate: x264enc takes kbit/s ("bitrate"), vp8enc and
// vp9enc bit/s ("target-bitrate").
void setEncoderBitrate(GstElement *encoder, int kbps);

} // namespace quorvel
