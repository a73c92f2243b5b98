#pragma once
// The touch input messages on the wire: one EventMessage (package
// remoting.protocol) per binary data-channel message.

#include "media/touchback/touch_input.pb.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

// Larger messages are not decoded: one touch event is a few dozen bytes.
constexpr qsizetype kMaxTouchMessageBytes = 16 * 1024;

// The message the bytes carry; none (with the reason in *error) when they are
// too large, end in the middle of a field or are not a valid message.
std::optional<remoting::protocol::EventMessage> decodeEventMessage(const QByteArray &bytes,
                                                                   QString *error = nullptr);
QByteArray encodeEventMessage(const remoting::protocol::EventMessage &message);

} // namespace quorvel
