/*
 * Passes the view's layout, pointer and key events to the touch forwarder that the source returns
 * at that moment. The source is asked anew on each call, so no forwarder pointer is kept between
 * events, and an event that finds no forwarder is dropped.
 */
#include "media/remote_screen/remote_screen_input.h"

#include "media/remote_screen/usb_hid_keys.h"

#include <QGuiApplication>

namespace quorvel {

RemoteScreenInput::RemoteScreenInput(Source source, QObject *parent) : QObject(parent), m_source(std::move(source))
{
}

void RemoteScreenInput::markStale()
{
    if (TouchForwarder *forwarder = m_source ? m_source() : nullptr)
        forwarder->markStale();
}

void RemoteScreenInput::pointer(remoting::protocol::TouchEventType type, uint32_t id, QPointF windowPosition,
                                const TouchForwarder::TextureFinder &find)
{
    if (TouchForwarder *forwarder = m_source ? m_source() : nullptr)
        forwarder->sendTouch(type, id, windowPosition, find);
}

void RemoteScreenInput::key(bool pressed, uint32_t nativeScanCode, int qtKey, bool keypad)
{
    TouchForwarder *forwarder = m_source ? m_source() : nullptr;
    if (!forwarder)
        return;
    // Native scan codes are numbered differently from platform to platform, so the platform name
    // goes along.
    forwarder->sendKey(pressed, usbHidUsageForKeyEvent(QGuiApplication::platformName(), nativeScanCode, qtKey, keypad));
}

} // namespace quorvel
