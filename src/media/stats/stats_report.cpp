/*
 * Serialises a report and reads single values out of it with strict type checks. The typed readers
 * share lookUp, which folds the different forms of absence into a null pointer, and wrongType,
 * which throws for a value of another kind. Callers can thus tell "not reported" from "reported in
 * a form we do not understand".
 */
#include "media/stats/stats_report.h"

namespace quorvel {

nlohmann::ordered_json StatsReport::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id.toStdString();
    json["type"] = type.toStdString();
    json["timestamp"] = timestamp;
    json["values"] = values;
    return json;
}

namespace {

// The pointer refers into report.values, so it must not outlive the report or a change to it.
const nlohmann::ordered_json *lookUp(const StatsReport &report, const char *key)
{
    if (!report.values.is_object())
        return nullptr;
    const auto it = report.values.find(key);
    if (it == report.values.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(const StatsReport &report, const char *key, const char *expected)
{
    // The three-argument arg() fills all places in one pass, so an id that happens to contain "%3"
    // is not expanded again.
    throw StatsTypeError(QStringLiteral("%1 of report %2 is not %3")
                             .arg(QLatin1String(key), report.id, QLatin1String(expected))
                             .toStdString());
}

} // namespace

std::optional<qint64> statsInt(const StatsReport &report, const char *key)
{
    const auto *value = lookUp(report, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned())
        return qint64(value->get<quint64>());
    // A floating-point value is refused even when it is whole: 30 is read, 30.0 throws.
    if (!value->is_number_integer())
        wrongType(report, key, "an integer");
    return value->get<qint64>();
}

std::optional<double> statsDouble(const StatsReport &report, const char *key)
{
    const auto *value = lookUp(report, key);
    if (!value)
        return std::nullopt;
    // Integers pass as well, so a stored 30 is read as 30.0.
    if (!value->is_number())
        wrongType(report, key, "a number");
    return value->get<double>();
}

std::optional<QString> statsText(const StatsReport &report, const char *key)
{
    const auto *value = lookUp(report, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(report, key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> statsBool(const StatsReport &report, const char *key)
{
    const auto *value = lookUp(report, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongType(report, key, "a bool");
    return value->get<bool>();
}

// Unlike statsText this does not throw on a wrong kind, since callers use it to filter reports.
QString statsKind(const StatsReport &report)
{
    const auto *value = lookUp(report, "kind");
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

} // namespace quorvel
