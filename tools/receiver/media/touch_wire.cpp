/*
 * Turns touch and key events into Protocol Buffers bytes and back, and prints a read event as one
 * line. Writing goes from the inside out: a nested message is built in its own buffer first,
 * because its length must precede it. Reading uses Readers that point into the caller's bytes
 * without copying them. forEachField walks one message and hands each field to a callback, which
 * opens a nested message through Reader::bytes. A bad field at either nested level makes the whole
 * read fail.
 */
#include "receiver/media/touch_wire.h"

#include <cstring>

namespace quorvel::receiver {

namespace {

void varint(QByteArray &out, uint64_t value)
{
    // Seven bits go out per byte, lowest first, with the top bit set while more follow: 300
    // becomes AC 02. Zero skips the loop and still gives one byte.
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void key(QByteArray &out, int field, int wireType)
{
    // Field number and wire type share one varint: field 6 with type 2 gives 6 * 8 + 2 = 50, the
    // byte 0x32.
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
    // memcpy takes the bits without breaking the aliasing rules, and the shifts make the byte
    // order independent of the host: 0.5 is 0x3F000000 and goes out as 00 00 00 3F.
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

// A bounded reader of the Protocol Buffers wire format.
class Reader
{
public:
    Reader(const char *data, qsizetype size) : m_at(data), m_end(data + size) {}
    bool atEnd() const { return m_at == m_end; }

    bool varint(uint64_t &value)
    {
        value = 0;
        // At most ten bytes are read, at shifts 0 to 63. If the tenth still announces another, the
        // varint is refused, so the shift stays below the width of the value.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_at == m_end)
                return false;
            const auto byte = uint8_t(*m_at++);
            value |= uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }

    bool fixed32(uint32_t &value)
    {
        if (m_end - m_at < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(uint8_t(m_at[i])) << (8 * i);
        m_at += 4;
        return true;
    }

    bool bytes(Reader &inner)
    {
        uint64_t length = 0;
        // The length is compared with the bytes left instead of being added to m_at, so a huge
        // length cannot carry the pointer past the end.
        if (!varint(length) || length > uint64_t(m_end - m_at))
            return false;
        inner = Reader(m_at, qsizetype(length));
        m_at += length;
        return true;
    }

    // Skips a field of that wire type.
    bool skip(int wireType)
    {
        uint64_t ignored = 0;
        uint32_t ignored32 = 0;
        Reader inner(nullptr, 0);
        switch (wireType) {
        case 0:
            return varint(ignored);
        case 1:
            // An eight-byte field is passed over as two four-byte halves.
            return fixed32(ignored32) && fixed32(ignored32);
        case 2:
            return bytes(inner);
        case 5:
            return fixed32(ignored32);
        default:
            return false;
        }
    }

private:
    const char *m_at;
    const char *m_end;
};

float floatOf(uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Calls onField(number, wireType, reader) for each field of the message;
// onField reads the value and gives 1, gives 0 for a field it leaves to be
// skipped, or -1 for a bad one.
template <typename F>
bool forEachField(Reader reader, F &&onField)
{
    while (!reader.atEnd()) {
        uint64_t tag = 0;
        if (!reader.varint(tag))
            return false;
        const int wire = int(tag & 7);
        // onField gets the walking reader by reference. It must have consumed the value when it
        // returns 1, and must not have touched it when it returns 0, since skip starts at the
        // value.
        const int handled = onField(int(tag >> 3), wire, reader);
        if (handled < 0 || (handled == 0 && !reader.skip(wire)))
            return false;
    }
    return true;
}

int readVarint(Reader &reader, uint64_t &value) { return reader.varint(value) ? 1 : -1; }

bool readPoint(Reader reader, TouchPoint &point)
{
    return forEachField(reader, [&](int field, int wire, Reader &in) {
        uint64_t value = 0;
        uint32_t bits = 0;
        if (field == 1 && wire == 0) {
            const int read = readVarint(in, value);
            point.id = uint32_t(value);
            return read;
        }
        if ((field == 2 || field == 3) && wire == 5) {
            if (!in.fixed32(bits))
                return -1;
            (field == 2 ? point.x : point.y) = floatOf(bits);
            return 1;
        }
        return 0;
    });
}

bool readTouch(Reader reader, ReadEvent &event)
{
    event.isTouch = true;
    return forEachField(reader, [&](int field, int wire, Reader &in) {
        uint64_t value = 0;
        if (field == 1 && wire == 0) {
            const int read = readVarint(in, value);
            // Three bits are kept, so 5 to 7 can still arrive here without a named TouchType;
            // describeEvent prints them as "?".
            event.type = TouchType(int(value & 7));
            return read;
        }
        if (field == 2 && wire == 2) {
            Reader inner(nullptr, 0);
            TouchPoint point;
            // Sixteen points are the limit; a seventeenth fails the whole message instead of being
            // dropped.
            if (!in.bytes(inner) || !readPoint(inner, point) || event.points.size() >= 16)
                return -1;
            event.points << point;
            return 1;
        }
        return 0;
    });
}

bool readKey(Reader reader, ReadEvent &event)
{
    event.isKey = true;
    return forEachField(reader, [&](int field, int wire, Reader &in) {
        uint64_t value = 0;
        if ((field == 2 || field == 3) && wire == 0) {
            const int read = readVarint(in, value);
            if (field == 2)
                event.pressed = value != 0;
            else
                event.usbKeycode = uint32_t(value);
            return read;
        }
        return 0;
    });
}

} // namespace

std::optional<ReadEvent> readEventMessage(const QByteArray &bytes)
{
    if (bytes.size() > 4096)
        return std::nullopt;
    ReadEvent event;
    // Zero bytes count as a whole message and give an event with neither flag set. Repeated touch
    // fields add to the same points list, while a later type or key value replaces the earlier
    // one.
    const bool read = forEachField(Reader(bytes.constData(), bytes.size()), [&](int field, int wire, Reader &in) {
        // A known field number with an unexpected wire type is skipped like an unknown field, not
        // treated as an error.
        if ((field != 3 && field != 6) || wire != 2)
            return 0;
        Reader inner(nullptr, 0);
        if (!in.bytes(inner) || !(field == 6 ? readTouch(inner, event) : readKey(inner, event)))
            return -1;
        return 1;
    });
    if (!read)
        return std::nullopt;
    return event;
}

QString describeEvent(const ReadEvent &event)
{
    static const char *const kTypes[] = {"UNDEFINED", "START", "MOVE", "END", "CANCEL"};
    if (event.isTouch) {
        const int type = int(event.type);
        QString line = QStringLiteral("touch ") + QLatin1String(type >= 0 && type <= 4 ? kTypes[type] : "?");
        for (const TouchPoint &point : event.points)
            line += QStringLiteral(" id=%1 x=%2 y=%3").arg(point.id).arg(point.x, 0, 'f', 4).arg(point.y, 0, 'f', 4);
        return line;
    }
    if (event.isKey)
        return QStringLiteral("key pressed=%1 usb=0x%2").arg(event.pressed ? 1 : 0).arg(event.usbKeycode, 8, 16, QLatin1Char('0'));
    return QStringLiteral("event with neither touch nor key");
}

QByteArray touchEventMessage(TouchType type, const QList<TouchPoint> &points)
{
    QByteArray touch;
    varintField(touch, 1, uint64_t(type));
    for (const TouchPoint &point : points) {
        // A point with id 0 takes 12 bytes: 2 for the id and 5 for each coordinate.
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
    // For pressed with 0x00070004 the inner bytes are 10 01 18 84 80 1C, and this puts 1A 06
    // (field 3, six bytes) before them.
    messageField(event, 3, keyEvent);
    return event;
}

} // namespace quorvel::receiver
