#pragma once
// The clock barcode of the latency rig: the wall clock in milliseconds (low
// 32 bits) as a row of 32 blocks, most significant first, white = 1, with a
// second row under it holding the inverse so a torn or smeared picture is
// recognised and skipped.

#include <cstdint>
#include <ctime>
#include <optional>

namespace quorvel::bench {

inline constexpr int kBarcodeBits = 32;
inline constexpr int kBlock = 32; // pixels, on the captured screen

inline uint32_t wallClockMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

// Reads the barcode from a luma plane whose picture is the captured screen
// scaled by `scale` (decoded width / screen width).
inline std::optional<uint32_t> readBarcode(const unsigned char *luma, int stride, int width, int height,
                                           double scale)
{
    const auto at = [&](int bit, int row) {
        const int x = int((bit * kBlock + kBlock / 2) * scale);
        const int y = int((row * kBlock + kBlock / 2) * scale);
        return x < width && y < height ? luma[y * stride + x] >= 128 : false;
    };
    uint32_t value = 0;
    for (int bit = 0; bit < kBarcodeBits; ++bit) {
        const bool one = at(bit, 0);
        if (one == at(bit, 1))
            return std::nullopt;
        value = (value << 1) | (one ? 1u : 0u);
    }
    return value;
}

} // namespace quorvel::bench
