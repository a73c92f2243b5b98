// libFuzzer target for the encoder profiles file: profiles with bitrates from 0
// to the int range's top and min <= max, or a refusal with a reason; the
// bitrate rule is then applied to every ceiling read.
#include "fuzz_support.h"
#include "media/rtc/encoder_profiles.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const auto profiles = parseEncoderProfiles(fuzz::bytesOf(data, size), &error);
    if (!profiles) {
        fuzz::check(!error.isEmpty(), "a refused file has a reason");
        return 0;
    }
    for (const EncoderProfile &profile : *profiles) {
        for (const EncoderPreset &preset : profile.presets) {
            const BitrateRange &range = preset.parameters;
            fuzz::check(range.minBitrateKbps >= 0 && range.minBitrateKbps <= range.maxBitrateKbps,
                        "0 <= min <= max");
            constexpr double sizes[][2] = {{1280, 720}, {2560, 1440}, {3840, 2160}};
            for (const auto &size : sizes) {
                const std::int64_t bitrate = maxBitrateForResolution(range.maxBitrateKbps, size[1], size[0]);
                fuzz::check(bitrate >= 0, "a bitrate is not negative");
            }
        }
    }
    return 0;
}
