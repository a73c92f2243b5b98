#include "media/rtc/encoder_settings.h"

namespace quorvel {

X264Settings x264SettingsFor(QSize frameSize)
{
    X264Settings settings;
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
    g_object_set(encoder, "bframes", guint(settings.bframes), "threads", guint(settings.threads), "key-int-max",
                 guint(settings.keyIntMax), "vbv-buf-capacity", guint(settings.vbvBufCapacityMs), "option-string",
                 settings.optionString, nullptr);
}

void applyH264PayloaderSettings(GstElement *payloader, const H264PayloaderSettings &settings)
{
    g_object_set(payloader, "config-interval", settings.configInterval, "mtu", guint(settings.mtu), nullptr);
    gst_util_set_object_arg(G_OBJECT(payloader), "aggregate-mode", settings.aggregateMode);
}

} // namespace quorvel
