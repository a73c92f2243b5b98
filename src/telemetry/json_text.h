#pragma once
// Text between Qt and the JSON encoder: every outside text goes into the
// request bodies as a JSON string value through the encoder, never pasted.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace quorvel {

inline std::string utf8(const QString &text) { return text.toStdString(); }

// Invalid UTF-8 (a lone surrogate in a QString) is replaced, not thrown on.
inline QByteArray jsonBytes(const nlohmann::ordered_json &json)
{
    return QByteArray::fromStdString(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace quorvel
