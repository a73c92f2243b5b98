/*
 * Translates between the shared channel message classes and the few facts the session needs.
 * Reading turns the parser's exceptions into an empty result with a reason; writing builds a
 * message object and takes its text.
 */
#include "media/rtc/control_messages.h"

#include "common/channel_message.h"

namespace quorvel {

std::optional<ControlMessage> parseControlMessage(const QByteArray &text, QString *error)
{
    try {
        const std::unique_ptr<ChannelMessage> message =
            parseChannelFrame(std::string_view(text.constData(), static_cast<size_t>(text.size())));
        ControlMessage read;
        // No message object is still a successful read: the default kind, other, is returned, not
        // none.
        if (!message)
            return read;
        if (message->type() == ChannelMessageType::stopPresent) {
            read.kind = ControlMessage::Kind::stopPresent;
        } else if (const auto *quality = message->as<ChangePresentQualityMessage>()) {
            read.kind = ControlMessage::Kind::changePresentQuality;
            read.constraints = quality->constraints;
        }
        return read;
    } catch (const std::exception &e) {
        // A caller that does not want the reason may pass null.
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

QByteArray pausePresentMessage(const QString &sessionId)
{
    return QByteArray::fromStdString(PausePresentMessage(sessionId.toStdString()).toText());
}

QByteArray resumePresentMessage(const QString &sessionId)
{
    return QByteArray::fromStdString(ResumePresentMessage(sessionId.toStdString()).toText());
}

} // namespace quorvel
