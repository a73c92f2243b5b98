#pragma once
// The "constraints" object of a receiver's quality request
// ("change-present-quality"), shared by the control channel and the capture.

#include <cstdint>
#include <optional>

namespace quorvel {

struct PresentConstraints {
    std::optional<int64_t> frameRate;
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    int64_t decodeHeightLimit = 0; // absent or null reads as 0

    bool operator==(const PresentConstraints &) const = default;
};

} // namespace quorvel
