/*
 * Turns touches and keys from the receive view into encoded event messages and hands them to
 * send(). A touch position in the window is expressed as a fraction of the video's rectangle,
 * which measureTexture() looks up through the caller's finder and keeps in m_size and m_offset for
 * later events.
 */
#include "media/remote_screen/touch_forwarder.h"

#include "base/logging.h"
#include "media/touchback/touch_message.h"

#include <algorithm>

namespace quorvel {

namespace {

// With offset 100 and extent 200, position 150 gives 0.25, while 50 gives -0.25 and is clamped to
// 0. The extent must not be zero, which sendTouch() ensures.
float clampedFraction(double position, double offset, double extent)
{
    return float(std::clamp((position - offset) / extent, 0.0, 1.0));
}

} // namespace

QByteArray touchEventBytes(remoting::protocol::TouchEventType type, uint32_t id, float x, float y)
{
    remoting::protocol::EventMessage message;
    auto *touch = message.mutable_touch_event();
    touch->set_event_type(type);
    auto *point = touch->add_touch_points();
    point->set_id(id);
    point->set_x(x);
    point->set_y(y);
    return encodeEventMessage(message);
}

QByteArray keyEventBytes(bool pressed, uint32_t usbKeycode)
{
    remoting::protocol::EventMessage message;
    auto *key = message.mutable_key_event();
    key->set_pressed(pressed);
    key->set_usb_keycode(usbKeycode);
    return encodeEventMessage(message);
}

void TouchForwarder::measureTexture(const TextureFinder &find)
{
    // A missing finder counts the same as one that finds nothing.
    const std::optional<QRectF> rect = find ? find() : std::nullopt;
    if (!rect) {
        // Tried again on the next event; the old size and offset stay.
        appLogger().warning(QStringLiteral("texture widget not found"));
        m_stale = true;
        return;
    }
    m_size = rect->size();
    m_offset = rect->topLeft();
    appLogger().info(QStringLiteral("texture widget size: (%1, %2), offset: (%3, %4)")
                         .arg(m_size.width(), 0, 'f', 2)
                         .arg(m_size.height(), 0, 'f', 2)
                         .arg(m_offset.x(), 0, 'f', 2)
                         .arg(m_offset.y(), 0, 'f', 2));
    m_stale = false;
}

bool TouchForwarder::sendTouch(remoting::protocol::TouchEventType type, uint32_t id, QPointF windowPosition,
                               const TextureFinder &find)
{
    // The rectangle is measured again only when stale or empty. If that fails but an older size is
    // known, the touch is still sent, scaled to the old rectangle.
    if (m_stale || m_size.isEmpty())
        measureTexture(find);
    // Never measured (or the video has no area): no fraction to send.
    if (m_size.isEmpty())
        return false;
    const float x = clampedFraction(windowPosition.x(), m_offset.x(), m_size.width());
    const float y = clampedFraction(windowPosition.y(), m_offset.y(), m_size.height());
    return send(touchEventBytes(type, id, x, y));
}

bool TouchForwarder::sendKey(bool pressed, uint32_t usbKeycode)
{
    // Zero names no key, so nothing is built or sent.
    if (usbKeycode == 0)
        return false;
    return send(keyEventBytes(pressed, usbKeycode));
}

} // namespace quorvel
