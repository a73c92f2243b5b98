#pragma once
// One statistics report of the peer connection, in the camel-cased form the
// rest of the program reads ("outbound-rtp" with "bytesSent", "frameWidth"...).
// Values keep their kind: integers, doubles, texts, bools and nested objects.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace quorvel {

struct StatsReport {
    QString id;
    QString type;
    double timestamp = 0; // milliseconds
    nlohmann::ordered_json values = nlohmann::ordered_json::object();

    // {"id", "type", "timestamp", "values"}: one element of a statistics log record.
    nlohmann::ordered_json toJson() const;
};

using StatsReports = std::vector<StatsReport>;

// A report value that is present but not of the kind its reader expects.
class StatsTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Typed reads of one value: absent (missing or null) gives nullopt; a value of
// another kind throws StatsTypeError naming the report and the key.
std::optional<qint64> statsInt(const StatsReport &report, const char *key);
std::optional<double> statsDouble(const StatsReport &report, const char *key); // any number
std::optional<QString> statsText(const StatsReport &report, const char *key);
std::optional<bool> statsBool(const StatsReport &report, const char *key);

// The values' "kind" text, or "" when it is absent or not a text.
QString statsKind(const StatsReport &report);

} // namespace quorvel
