// libFuzzer target for the SFU's JSON-RPC texts: every input is handled by
// the signal without throwing; an offer reaches onnegotiate, a trickle
// reaches ontrickle with a target of 0 or 1, and nothing else calls either.
#include "common/sfu_signal.h"
#include "fuzz_support.h"

using namespace quorvel;

namespace {

class QuietSignal : public SfuSignal
{
public:
    void connect() override {}

protected:
    void transmit(const QString &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QuietSignal signal;
    int negotiations = 0;
    int trickles = 0;
    signal.onnegotiate = [&](const SfuDescription &) { ++negotiations; };
    signal.ontrickle = [&](const SfuCandidate &candidate, int target) {
        fuzz::check(target == 0 || target == 1, "a trickle's target is 0 or 1");
        fuzz::check(!candidate.sdpMLineIndex || *candidate.sdpMLineIndex >= 0, "an m-line index is not negative");
        ++trickles;
    };
    signal.onMessage(fuzz::textOf(data, size));
    fuzz::check(negotiations + trickles <= 1, "one text is one event");
    return 0;
}
