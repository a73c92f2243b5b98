#pragma once
// What the media session reads and writes on "pc-dc-control": the control
// channel's own messages (common/channel_message.h), read and
// written with the same catalogue, so there is one wire format for control
// messages. The session acts on "stop-present" and "change-present-quality";
// every other action is ignored.

#include "common/present_constraints.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

struct ControlMessage {
    enum class Kind { stopPresent, changePresentQuality, other };
    Kind kind = Kind::other;
    std::optional<PresentConstraints> constraints; // change-present-quality only
};

// Reads one text message with the control channel's parser. An action that
// is not in the catalogue reads as `other`. Returns none, with the reason in
// *error, when the text is not a JSON object or breaks the catalogue's rules.
std::optional<ControlMessage> parseControlMessage(const QByteArray &text, QString *error);

// Compact envelopes for the messages the session itself sends.
QByteArray pausePresentMessage(const QString &sessionId);
QByteArray resumePresentMessage(const QString &sessionId);

} // namespace quorvel
