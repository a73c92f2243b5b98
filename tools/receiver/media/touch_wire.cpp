#include "receiver/media/touch_wire.h"

#include <cstring>

namespace quorvel::receiver {

namespace {

void varint(QByteArray &out, uint64_t value)
{
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void key(QByteArray &out, int field, int wireType)
{
    varint(out, uint64_t(field) << 3 | uint64_t(wireType));
}

void varintField(QByteArray &out, int field, uint64_t value)
{
    key(out, field, 0);
    varint(out, value);
}

void floatField(QByteArray &out, int field, float value)
{
    key(out, field, 5);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out.append(char((bits >> (8 * i)) & 0xff)); // little-endian
}

void messageField(QByteArray &out, int field, const QByteArray &inner)
{
    key(out, field, 2);
    varint(out, uint64_t(inner.size()));
    out.append(inner);
}

} // namespace

QByteArray touchEventMessage(TouchType type, const QList<TouchPoint> &points)
{
    QByteArray touch;
    varintField(touch, 1, uint64_t(type));
    for (const TouchPoint &point : points) {
        QByteArray p;
        varintField(p, 1, point.id);
        floatField(p, 2, point.x);
        floatField(p, 3, point.y);
        messageField(touch, 2, p);
    }
    QByteArray event;
    messageField(event, 6, touch);
    return event;
}

QByteArray keyEventMessage(bool pressed, uint32_t usbKeycode)
{
    QByteArray keyEvent;
    varintField(keyEvent, 2, pressed ? 1 : 0);
    varintField(keyEvent, 3, usbKeycode);
    QByteArray event;
    messageField(event, 3, keyEvent);
    return event;
}

} // namespace quorvel::receiver
