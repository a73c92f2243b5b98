#pragma once
// The sender session's present-signal messages as the reference receiver's
// answerer takes and gives them (the "data" object of a "present-signal"
// message), for tests and measurements that carry signalling themselves.

#include "media/rtc/rtc_types.h"

#include <nlohmann/json.hpp>

namespace quorvel::test {

inline nlohmann::ordered_json signalToReceiver(const RtcSignal &signal)
{
    nlohmann::ordered_json data{{"type", signal.type == RtcSignalType::offer ? "offer" : "candidate"}};
    if (signal.type == RtcSignalType::offer)
        data["sdp"] = signal.sdp.toStdString();
    else
        data["candidate"] = signal.candidate.toStdString();
    if (signal.sdpMLineIndex)
        data["sdpMLineIndex"] = *signal.sdpMLineIndex;
    return data;
}

inline RtcSignal signalFromReceiver(const nlohmann::ordered_json &data)
{
    RtcSignal signal;
    signal.type = data.value("type", std::string()) == "answer" ? RtcSignalType::answer : RtcSignalType::candidate;
    signal.sdp = QString::fromStdString(data.value("sdp", std::string()));
    signal.candidate = QString::fromStdString(data.value("candidate", std::string()));
    if (data.contains("sdpMLineIndex") && data["sdpMLineIndex"].is_number_integer())
        signal.sdpMLineIndex = data["sdpMLineIndex"].get<int>();
    return signal;
}

} // namespace quorvel::test
