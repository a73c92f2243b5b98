// libFuzzer target for the touch messages the receiver sends on "pc-dc": the
// decoder takes any bytes without failing, and whatever a decoded message
// makes the touchback handler inject lies on the screen (finite fractions 0
// to 1), paused or not, whether it comes straight or through the inbox that
// merges a flood off the main thread.
#include "fuzz_support.h"
#include "media/touchback/touch_inbox.h"
#include "media/touchback/touch_message.h"
#include "media/touchback/touchback_handler.h"

#include <cmath>

using namespace quorvel;

namespace {

struct CheckingInjector : InputInjector {
    void sendNormalizedTouch(TouchAction action, quint32, double x, double y, qint64, bool) override
    {
        fuzz::check(action == TouchAction::start || action == TouchAction::move ||
                        action == TouchAction::end,
                    "a known action");
        fuzz::check(std::isfinite(x) && std::isfinite(y), "finite coordinates");
        fuzz::check(x >= 0 && x <= 1 && y >= 0 && y <= 1, "coordinates on the screen");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const auto message = decodeEventMessage(bytes);
    fuzz::check(message || !bytes.isEmpty(), "an empty buffer is an empty message");
    if (message)
        fuzz::check(decodeEventMessage(encodeEventMessage(*message)).has_value(),
                    "a decoded message encodes again");

    for (const bool paused : {false, true}) {
        TouchbackSessionView view;
        view.isScreenSource = view.touchbackEnabled = view.streamLive = true;
        view.paused = paused;
        view.resumeRect = QRect(100, 200, 56, 56);
        view.stopRect = QRect(300, 214, 28, 28);
        TouchbackHandler::Environment env;
        env.injector = std::make_shared<CheckingInjector>();
        env.session = [view] { return view; };
        env.screenGeometry = [](int) { return std::optional<QRect>(QRect(0, 0, 1920, 1080)); };
        env.onTouchCommand = [](bool resume, bool stop) {
            fuzz::check(resume != stop, "resume or stop");
        };
        TouchbackHandler handler(env);
        handler.onTouchMessage(bytes);
        TouchInbox inbox;
        inbox.offer(bytes);
        inbox.offer(bytes);
        handler.onTouchInputs(inbox.take());
        handler.releaseFingers();
    }
    return 0;
}
