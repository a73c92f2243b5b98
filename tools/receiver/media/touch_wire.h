#pragma once
// The receiver's own writer of touch messages (the sender's schema, package
// remoting.protocol): an EventMessage with a TouchEvent or a KeyEvent in the
// Protocol Buffers wire format, written by hand so that no schema code is
// shared with the sender.

#include <QByteArray>
#include <QList>

#include <cstdint>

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

} // namespace quorvel::receiver
