#pragma once
// Puts the receiver's touches into the PC's input. The session hands it each
// touch as a fraction of the shared screen; the platform's implementation
// turns that into input on that screen (one file per platform,
// input_injector_<platform>.cpp). Calls are fire-and-forget: an injector
// reports its failures in the log, never to the caller.

#include <QtGlobal>

#include <memory>

namespace quorvel {

enum class TouchAction : int {
    start = 0, // finger down
    move = 1,
    end = 2, // finger up
};

class InputInjector
{
public:
    virtual ~InputInjector() = default;

    // x and y are fractions 0 to 1 of the target screen; screenId is the
    // shared screen's source identifier (its monitor index);
    // autoVirtualDisplay is true when that screen is the virtual extended
    // screen, for the injector to find it by itself.
    virtual void sendNormalizedTouch(TouchAction action, quint32 id, double x, double y,
                                     qint64 screenId, bool autoVirtualDisplay) = 0;
};

// This platform's injector, one for the program's life.
std::shared_ptr<InputInjector> createInputInjector();

} // namespace quorvel
