#pragma once
// The few control messages the media session reads and writes on
// "pc-dc-control". One small adapter so that the session does not depend on
// the full message catalogue; everything else on that channel is ignored.

#include "media/capture/capture_limits.h"

#include <QByteArray>
#include <QString>

namespace quorvel {

struct ControlMessage {
    enum class Kind { stopPresent, changePresentQuality, other };
    Kind kind = Kind::other;
    QString action;
    std::optional<PresentConstraints> constraints; // change-present-quality only
};

// Reads one envelope {"action", "seq", "data"}. Returns none and the reason in
// *error when the text is not a JSON object or breaks the envelope's rules.
std::optional<ControlMessage> parseControlMessage(const QByteArray &text, QString *error);

// Compact envelopes for the messages the session itself sends.
QByteArray pausePresentMessage(const QString &sessionId);
QByteArray resumePresentMessage(const QString &sessionId);

} // namespace quorvel
