/*
 * Chooses encoder settings by frame size and copies settings structs onto GStreamer elements as
 * properties. The choosing functions touch no element, and the applying ones write what they are
 * given. Enum properties are set by name through gst_util_set_object_arg, numbers through
 * g_object_set.
 */
#include "media/rtc/encoder_settings.h"

namespace quorvel {

X264Settings x264SettingsFor(QSize frameSize)
{
    X264Settings settings;
    // Widened to 64 bits before multiplying, so a huge size cannot overflow. Exactly 1920 by 1080
    // is not large; 1920 by 1200 is.
    const bool large = qint64(frameSize.width()) * frameSize.height() > 1920 * 1080;
    settings.speedPreset = large ? "ultrafast" : "superfast";
    // Two slice threads encode 1080p in time with room to spare; each one
    // more costs memory and, on a busy machine, one more wait for a core.
    // Larger screens keep four.
    settings.threads = large ? 4 : 2;
    return settings;
}

void applyX264Settings(GstElement *encoder, const X264Settings &settings)
{
    gst_util_set_object_arg(G_OBJECT(encoder), "tune", settings.tune);
    gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", settings.speedPreset);
    // g_object_set takes variable arguments, so each value must have the property's own width and
    // type, and the null pointer must end the list.
    g_object_set(encoder, "bframes", guint(settings.bframes), "threads", guint(settings.threads), "key-int-max",
                 guint(settings.keyIntMax), "vbv-buf-capacity", guint(settings.vbvBufCapacityMs), "option-string",
                 settings.optionString, nullptr);
}

void applyH264PayloaderSettings(GstElement *payloader, const H264PayloaderSettings &settings)
{
    g_object_set(payloader, "config-interval", settings.configInterval, "mtu", guint(settings.mtu), nullptr);
    gst_util_set_object_arg(G_OBJECT(payloader), "aggregate-mode", settings.aggregateMode);
}

VpxSettings vpxSettingsFor(bool vp8, QSize frameSize)
{
    VpxSettings settings;
    const bool large = qint64(frameSize.width()) * frameSize.height() > 1920 * 1080;
    settings.cpuUsed = vp8 ? 16 : 8;
    settings.threads = large ? 4 : 2;
    // Both this and tileColumns are powers of two: 2 means four parts, to match four threads, and
    // 1 means two parts.
    settings.tokenPartitions = large ? 2 : 1;
    settings.tileColumns = large ? 2 : 1;
    return settings;
}

void applyVpxSettings(GstElement *encoder, const VpxSettings &settings)
{
    GObjectClass *klass = G_OBJECT_GET_CLASS(encoder);
    // The deadline is a 64-bit property; passing a plain int here could misread the arguments
    // after it.
    g_object_set(encoder, "deadline", gint64(settings.deadline), "cpu-used", settings.cpuUsed, "threads",
                 settings.threads, "lag-in-frames", settings.lagInFrames, "keyframe-max-dist",
                 settings.keyframeMaxDist, "buffer-size", settings.bufferSizeMs, "buffer-initial-size",
                 settings.bufferInitialSizeMs, "buffer-optimal-size", settings.bufferOptimalSizeMs, nullptr);
    gst_util_set_object_arg(G_OBJECT(encoder), "end-usage", settings.endUsage);
    gst_util_set_object_arg(G_OBJECT(encoder), "error-resilient", settings.errorResilient);
    // The property shows which encoder this is. Setting one the element lacks would log a warning
    // and skip the rest of that call's list.
    if (g_object_class_find_property(klass, "row-mt")) { // vp9enc
        g_object_set(encoder, "tile-columns", settings.tileColumns, "row-mt", gboolean(settings.rowMultithreading),
                     nullptr);
    } else {
        g_object_set(encoder, "token-partitions", settings.tokenPartitions, nullptr);
    }
}

void applyVpxPayloaderSettings(GstElement *payloader, const VpxPayloaderSettings &settings)
{
    g_object_set(payloader, "mtu", guint(settings.mtu), nullptr);
    gst_util_set_object_arg(G_OBJECT(payloader), "picture-id-mode", settings.pictureIdMode);
}

void setEncoderBitrate(GstElement *encoder, int kbps)
{
    // The VPx encoders take bits per second and x264enc takes kilobits, so 27000 is sent as
    // 27000000 or as it is. The product is made in 64 bits and capped, as 3000000 kbit/s would not
    // fit in a gint.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(encoder), "target-bitrate"))
        g_object_set(encoder, "target-bitrate", gint(qMin<qint64>(qint64(kbps) * 1000, G_MAXINT)), nullptr);
    else
        g_object_set(encoder, "bitrate", guint(kbps), nullptr);
}

} // namespace quorvel
