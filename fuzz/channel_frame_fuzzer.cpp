// libFuzzer target for the control channel's frame parser. Every input must
// either be refused with ChannelMessageError, give no message (unknown
// action), or give a message whose written text parses again to the same
// text.
#include "common/channel_message.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::unique_ptr<quorvel::ChannelMessage> message;
    try {
        message = quorvel::parseChannelFrame(text);
    } catch (const quorvel::ChannelMessageError &) {
        return 0;
    }
    if (!message)
        return 0;
    const std::string written = message->toText();
    std::unique_ptr<quorvel::ChannelMessage> again;
    try {
        again = quorvel::parseChannelFrame(written);
    } catch (const quorvel::ChannelMessageError &) {
        std::abort(); // what we write we must read
    }
    if (!again || again->type() != message->type() || again->toText() != written)
        std::abort();
    return 0;
}
