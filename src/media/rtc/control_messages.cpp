#include "media/rtc/control_messages.h"

#include <nlohmann/json.hpp>

namespace quorvel {

namespace {

using nlohmann::ordered_json;

std::optional<int64_t> optionalInt(const ordered_json &object, const char *key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
    return it->get<int64_t>();
}

QByteArray sessionMessage(const char *action, const QString &sessionId)
{
    ordered_json message;
    message["action"] = action;
    message["data"] = ordered_json::object();
    message["data"]["sessionId"] = sessionId.toStdString();
    return QByteArray::fromStdString(message.dump());
}

} // namespace

std::optional<ControlMessage> parseControlMessage(const QByteArray &text, QString *error)
{
    try {
        const auto json = ordered_json::parse(text.constData(), text.constData() + text.size());
        if (!json.is_object())
            throw std::runtime_error("the message is not a JSON object");
        const auto action = json.find("action");
        if (action == json.end() || !action->is_string())
            throw std::runtime_error("\"action\" is not a text");
        const auto seq = json.find("seq");
        if (seq != json.end() && !seq->is_null() && !seq->is_number_integer())
            throw std::runtime_error("\"seq\" is not an integer");
        const auto data = json.find("data");
        if (data == json.end() || !data->is_object())
            throw std::runtime_error("\"data\" is not an object");

        ControlMessage message;
        message.action = QString::fromStdString(action->get<std::string>());
        if (message.action == QLatin1String("stop-present")) {
            message.kind = ControlMessage::Kind::stopPresent;
        } else if (message.action == QLatin1String("change-present-quality")) {
            message.kind = ControlMessage::Kind::changePresentQuality;
            const auto constraints = data->find("constraints");
            if (constraints != data->end() && !constraints->is_null()) {
                if (!constraints->is_object())
                    throw std::runtime_error("\"constraints\" is not an object");
                PresentConstraints c;
                c.frameRate = optionalInt(*constraints, "frameRate");
                c.width = optionalInt(*constraints, "width");
                c.height = optionalInt(*constraints, "height");
                c.decodeHeightLimit = optionalInt(*constraints, "decodeHeightLimit").value_or(0);
                message.constraints = c;
            }
        }
        return message;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

QByteArray pausePresentMessage(const QString &sessionId)
{
    return sessionMessage("pause-present", sessionId);
}

QByteArray resumePresentMessage(const QString &sessionId)
{
    return sessionMessage("resume-present", sessionId);
}

} // namespace quorvel
