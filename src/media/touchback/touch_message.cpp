/*
 * Converts between raw bytes and EventMessage, with a size limit and an error text on the decoding
 * side.
 */
#include "media/touchback/touch_message.h"

namespace quorvel {

std::optional<remoting::protocol::EventMessage> decodeEventMessage(const QByteArray &bytes,
                                                                   QString *error)
{
    // Checked before parsing, so an oversized message costs no parsing work, and the size is known
    // to fit the int that ParseFromArray takes. Exactly 16384 bytes still passes.
    if (bytes.size() > kMaxTouchMessageBytes) {
        if (error)
            *error = QStringLiteral("a touch message of %1 bytes is larger than %2")
                         .arg(bytes.size())
                         .arg(kMaxTouchMessageBytes);
        return std::nullopt;
    }
    remoting::protocol::EventMessage message;
    // Reads the whole buffer; an unfinished field or a broken nested message fails.
    if (!message.ParseFromArray(bytes.constData(), int(bytes.size()))) {
        if (error)
            *error = QStringLiteral("a touch message of %1 bytes is not a valid event message")
                         .arg(bytes.size());
        return std::nullopt;
    }
    return message;
}

QByteArray encodeEventMessage(const remoting::protocol::EventMessage &message)
{
    // The explicit length keeps zero bytes, which binary messages may contain.
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

} // namespace quorvel
