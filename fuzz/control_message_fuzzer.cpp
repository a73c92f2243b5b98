// libFuzzer target for the messages read on "pc-dc-control": each text is
// read as a control message or refused with a reason, and the reason is
// masked as the session logs it.
#include "base/masking.h"
#include "fuzz_support.h"
#include "media/rtc/control_messages.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const auto message = parseControlMessage(fuzz::bytesOf(data, size), &error);
    if (!message) {
        fuzz::check(!error.isEmpty(), "a refused message has a reason");
        maskChannelSecrets(error);
        return 0;
    }
    fuzz::check(message->kind == ControlMessage::Kind::changePresentQuality || !message->constraints,
                "only a quality change carries constraints");
    return 0;
}
