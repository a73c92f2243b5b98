#pragma once
// The receiver's own writer and reader of touch messages (the sender's schema, package
// remoting.protocol): an EventMessage with a TouchEvent or a KeyEvent in the
// Protocol Buffers wire format, written by hand so that no schema code is
// shared with the sender.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel::receiver {

enum class TouchType : int { undefined = 0, start = 1, move = 2, end = 3, cancel = 4 };

struct TouchPoint {
    uint32_t id = 0;
    float x = 0; // fraction of the shared screen's width
    float y = 0; // fraction of its height
};

// EventMessage { touchEvent (6) { eventType (1), touchPoints (2) { id (1), x (2), y (3) } } }
QByteArray touchEventMessage(TouchType type, const QList<TouchPoint> &points);
// EventMessage { keyEvent (3) { pressed (2), usbKeycode (3) } }
QByteArray keyEventMessage(bool pressed, uint32_t usbKeycode);

// What an EventMessage from the sender carries: a touch event (its type and
// points), a key event (pressed, usbKeycode), or neither.
struct ReadEvent {
    bool isTouch = false;
    TouchType type = TouchType::undefined;
    QList<TouchPoint> points;
    bool isKey = false;
    bool pressed = false;
    uint32_t usbKeycode = 0;
};
// None when the bytes are not a whole message (a field cut off, a length
// past the end, a wire type it cannot skip, more than 4096 bytes).
std::optional<ReadEvent> readEventMessage(const QByteArray &bytes);
// One line for people and tests: "touch START id=0 x=0.5000 y=0.2500" or
// "key pressed=1 usb=0x00070004".
QString describeEvent(const ReadEvent &event);

} // namespace quorvel::receiver
