#pragma once
// The control channel's timings in one place: the heartbeat interval and
// time-out the receiver is taken to use when "channel-connected" names none
// (10 s each), how often the watchdog looks for silence, and the deadline in
// force before the receiver's values arrive (their sum).

#include <chrono>

namespace quorvel {

struct ChannelTiming {
    std::chrono::milliseconds heartbeatInterval{10000};
    std::chrono::milliseconds heartbeatTimeout{10000};
    std::chrono::milliseconds watchdogPeriod{2000};

    // Silence longer than this closes the channel.
    constexpr std::chrono::milliseconds deadline() const { return heartbeatInterval + heartbeatTimeout; }
};

} // namespace quorvel
