#pragma once
// The PC user's pointer and keys on the receive view, as messages to the
// receiver: each pointer down, move and up becomes an EventMessage with a
// one-point TouchEvent whose x and y are fractions of the drawn video
// rectangle (letterboxing excluded), clamped to 0..1; each key press,
// auto-repeat and release an EventMessage with a KeyEvent (pressed, the USB
// HID usage of the physical key). One forwarder per SFU remote-screen
// session; the session hands it the send to its touch channel.
//
// The video rectangle is measured lazily: on the first event after the view
// marked it stale, and on every event while it has never been measured
// (before that its size is 0 by 0 and an event would carry no meaningful
// fraction: such an event is dropped, so no NaN or infinity reaches the wire).

#include "media/touchback/touch_input.pb.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace quorvel {

// The messages on the wire.
QByteArray touchEventBytes(remoting::protocol::TouchEventType type, uint32_t id, float x, float y);
QByteArray keyEventBytes(bool pressed, uint32_t usbKeycode);

class TouchForwarder
{
public:
    // Sends one binary message on the touch channel; false when the channel
    // is closed or missing (the message is dropped without a log).
    using Send = std::function<bool(const QByteArray &bytes)>;
    // The drawn video rectangle in window coordinates; none when the view
    // has no video element now.
    using TextureFinder = std::function<std::optional<QRectF>()>;

    explicit TouchForwarder(Send send = {}) : m_send(std::move(send)) {}
    void setSend(Send send) { m_send = std::move(send); }

    // The view's layout changed: the next pointer event measures again.
    void markStale() { m_stale = true; }
    bool stale() const { return m_stale; }
    QSizeF textureSize() const { return m_size; }
    QPointF textureOffset() const { return m_offset; }

    // Finds the video rectangle; logs its size and offset.
    void measureTexture(const TextureFinder &find);
    // One pointer event at that window position. True when a message went out.
    bool sendTouch(remoting::protocol::TouchEventType type, uint32_t id, QPointF windowPosition,
                   const TextureFinder &find);
    // One key event; a zero usage (an unknown key) sends nothing.
    bool sendKey(bool pressed, uint32_t usbKeycode);

private:
    bool send(const QByteArray &bytes) const { return m_send && m_send(bytes); }

    Send m_send;
    QSizeF m_size{0, 0};
    QPointF m_offset{0, 0};
    bool m_stale = false;
};

} // namespace quorvel
