// Parse and write of a "present-signal" frame carrying a 6 KB SDP offer.
#include "common/channel_message.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Whole candidate lines are appended until the text has reached `bytes`, then it is cut to exactly
// that length, so the end usually falls inside a line. A size below the header's length shortens
// the header itself.
std::string makeSdp(size_t bytes)
{
    std::string sdp = "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
                      "a=group:BUNDLE 0 1\r\n";
    int line = 0;
    while (sdp.size() < bytes) {
        sdp += "a=candidate:" + std::to_string(line) +
               " 1 udp 2122260223 192.168.1." + std::to_string(line % 250) +
               " 5" + std::to_string(1000 + line) + " typ host generation 0\r\n";
        ++line;
    }
    sdp.resize(bytes);
    return sdp;
}

std::string signalFrame()
{
    PresentSignalMessage message;
    message.sessionId = "3f2b9c1e-6d7a-4e0f-9b8c-1a2d3e4f5a6b";
    message.signalType = SignalMessageType::offer;
    message.sdp = makeSdp(6 * 1024);
    message.seq = 42;
    return message.toText();
}

void BM_ParsePresentSignal(benchmark::State &state)
{
    // Built before the loop, so only parsing is timed.
    const std::string frame = signalFrame();
    for (auto _ : state) {
        auto message = parseChannelFrame(frame);
        benchmark::DoNotOptimize(message);
    }
    // The byte count covers the whole frame text, not just the 6144 bytes of SDP in it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_ParsePresentSignal);

void BM_WritePresentSignal(benchmark::State &state)
{
    // The message comes out of the parser, so the write is timed on the object a received frame
    // yields.
    const auto message = parseChannelFrame(signalFrame());
    for (auto _ : state) {
        std::string text = message->toText();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * signalFrame().size()));
}
BENCHMARK(BM_WritePresentSignal);

} // namespace
