/*
 * Converts the nested GstStructure answer into a flat list of reports with camel-cased keys. Each
 * structure field becomes a report through reportFrom and valueToJson; later passes then correct
 * candidate types, give RTP streams their kind and codec, and merge in the encoder's own
 * measurements. The passes build on one another: the measurements go to the stream whose kind is
 * "video", which may be known only after the codec pass. The result has the field names and links
 * that StatsDispatcher looks up.
 */
#include "media/stats/webrtc_stats_normaliser.h"

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <map>

namespace quorvel {

namespace {

using Json = nlohmann::ordered_json;

// Declared ahead because it and valueToJson call each other for nested structures.
Json structureToJson(const GstStructure *structure);

Json valueToJson(const GValue *value)
{
    const GType type = G_VALUE_TYPE(value);
    // Switching on the fundamental type lets every enum type share one case. Boxed types such as
    // GstStructure all fall to the default and are told apart by their exact type below.
    switch (G_TYPE_FUNDAMENTAL(type)) {
    case G_TYPE_INT:
        return g_value_get_int(value);
    case G_TYPE_UINT:
        return g_value_get_uint(value);
    case G_TYPE_INT64:
        return g_value_get_int64(value);
    case G_TYPE_UINT64:
        return g_value_get_uint64(value);
    case G_TYPE_LONG:
        return g_value_get_long(value);
    case G_TYPE_ULONG:
        return g_value_get_ulong(value);
    case G_TYPE_DOUBLE:
        return g_value_get_double(value);
    case G_TYPE_FLOAT:
        return double(g_value_get_float(value));
    case G_TYPE_BOOLEAN:
        return bool(g_value_get_boolean(value));
    case G_TYPE_STRING: {
        const char *text = g_value_get_string(value);
        return text ? Json(text) : Json();
    }
    case G_TYPE_ENUM: {
        GEnumClass *klass = static_cast<GEnumClass *>(g_type_class_ref(type));
        const GEnumValue *entry = g_enum_get_value(klass, g_value_get_enum(value));
        // An enum value becomes its nick, or its number when the class does not know it. The nick
        // is copied into the JSON before the class reference is released.
        Json nick = entry ? Json(entry->value_nick) : Json(g_value_get_enum(value));
        g_type_class_unref(klass);
        return nick;
    }
    default:
        break;
    }
    if (type == GST_TYPE_STRUCTURE)
        return structureToJson(gst_value_get_structure(value));
    // Other types are kept as GStreamer's text form, or as null when they cannot be serialised.
    // The text is allocated for the caller, hence g_free.
    gchar *text = gst_value_serialize(value);
    Json json = text ? Json(text) : Json();
    g_free(text);
    return json;
}

Json structureToJson(const GstStructure *structure)
{
    Json object = Json::object();
    if (!structure)
        return object;
    const int count = gst_structure_n_fields(structure);
    for (int i = 0; i < count; ++i) {
        const char *name = gst_structure_nth_field_name(structure, i);
        // Names that differ only in their separators, such as "a-b" and "a_b", share one key, and
        // the later field wins.
        object[camelCaseStatsKey(name).toStdString()] = valueToJson(gst_structure_get_value(structure, name));
    }
    return object;
}

StatsReport reportFrom(const GstStructure *structure)
{
    Json values = structureToJson(structure);
    StatsReport report;
    // The id, type and timestamp move into the report's own members and are erased here even if
    // they have the wrong kind, so `values` never repeats them. In that case the member keeps its
    // default.
    if (auto it = values.find("id"); it != values.end()) {
        if (it->is_string())
            report.id = QString::fromStdString(it->get<std::string>());
        values.erase(it);
    }
    if (auto it = values.find("type"); it != values.end()) {
        if (it->is_string())
            report.type = QString::fromStdString(it->get<std::string>());
        values.erase(it);
    }
    if (auto it = values.find("timestamp"); it != values.end()) {
        if (it->is_number())
            report.timestamp = it->get<double>();
        values.erase(it);
    }
    report.values = std::move(values);
    return report;
}

// The candidate's side from its id, whatever its type says.
void mendCandidateType(StatsReport &report)
{
    // Other report types pass untouched, and a candidate whose id has neither prefix keeps the
    // type it came with.
    if (report.type != QLatin1String("local-candidate") && report.type != QLatin1String("remote-candidate"))
        return;
    if (report.id.startsWith(QLatin1String("ice-candidate-local")))
        report.type = QStringLiteral("local-candidate");
    else if (report.id.startsWith(QLatin1String("ice-candidate-remote")))
        report.type = QStringLiteral("remote-candidate");
}

// Kind and codec of RTP streams from the codec entry of the same SSRC.
void mendStreamKinds(StatsReports &reports)
{
    // Holds pointers into `reports`, so nothing may be added to or removed from the vector in this
    // function.
    std::map<qint64, const StatsReport *> codecBySsrc;
    for (const StatsReport &report : reports) {
        if (report.type != QLatin1String("codec"))
            continue;
        const auto ssrc = report.values.find("ssrc");
        // emplace keeps the first codec entry when several share an SSRC.
        if (ssrc != report.values.end() && ssrc->is_number_integer())
            codecBySsrc.emplace(ssrc->get<qint64>(), &report);
    }
    for (StatsReport &report : reports) {
        if (report.type != QLatin1String("outbound-rtp") && report.type != QLatin1String("remote-inbound-rtp"))
            continue;
        const auto ssrc = report.values.find("ssrc");
        if (ssrc == report.values.end() || !ssrc->is_number_integer())
            continue;
        const auto codec = codecBySsrc.find(ssrc->get<qint64>());
        if (codec == codecBySsrc.end())
            continue;
        const auto mime = codec->second->values.find("mimeType");
        if (mime == codec->second->values.end() || !mime->is_string())
            continue;
        const std::string text = mime->get<std::string>();
        const auto slash = text.find('/');
        if (slash == std::string::npos)
            continue;
        // For "video/VP8" the kind becomes "video", replacing any kind the stream already had. The
        // codecId is what codecMimeType follows later.
        report.values["kind"] = text.substr(0, slash);
        report.values["codecId"] = codec->second->id.toStdString();
    }
}

// The MIME type of the codec entry a stream names ("video/VP8"); empty
// without one.
std::string codecMimeType(const StatsReports &reports, const StatsReport &stream)
{
    const auto codecId = stream.values.find("codecId");
    if (codecId == stream.values.end() || !codecId->is_string())
        return {};
    // The first codec report with a matching id decides, even if it has no MIME type.
    for (const StatsReport &report : reports) {
        if (report.type != QLatin1String("codec") || report.id.toStdString() != codecId->get<std::string>())
            continue;
        const auto mime = report.values.find("mimeType");
        return mime != report.values.end() && mime->is_string() ? mime->get<std::string>() : std::string();
    }
    return {};
}

// Writes the probe's figures over those of the first outbound video stream and adds a matching
// media-source report. Without such a stream the reports are left as they are.
void addMeasurements(StatsReports &reports, const EncoderMeasurements &m)
{
    for (StatsReport &report : reports) {
        if (report.type != QLatin1String("outbound-rtp") || statsKind(report) != QLatin1String("video"))
            continue;
        Json &v = report.values;
        v["mediaSourceId"] = videoMediaSourceId;
        if (!m.encoderImplementation.isEmpty()) {
            // The encoder, and the codec it sends in as the engine names it:
            // "vp8enc (video/VP8)".
            const std::string mime = codecMimeType(reports, report);
            v["encoderImplementation"] =
                m.encoderImplementation.toStdString() + (mime.empty() ? std::string() : " (" + mime + ")");
        }
        // Both sides must be positive; otherwise the stream keeps whatever size it already had,
        // and the new source report gets none.
        if (m.frameWidth > 0 && m.frameHeight > 0) {
            v["frameWidth"] = m.frameWidth;
            v["frameHeight"] = m.frameHeight;
        }
        v["framesPerSecond"] = m.framesPerSecond;
        if (m.targetBitrate)
            v["targetBitrate"] = *m.targetBitrate;
        v["framesEncoded"] = m.framesEncoded;
        v["framesSent"] = m.framesSent;
        v["hugeFramesSent"] = m.hugeFramesSent;
        v["keyFramesEncoded"] = m.keyFramesEncoded;
        v["totalEncodeTime"] = m.totalEncodeTime;

        // This report carries the id just written to the stream's mediaSourceId, which is how
        // StatsDispatcher::buildSample finds the source frame rate. Its kind must be "video" to
        // pass the dispatcher's filter.
        StatsReport source;
        source.id = QLatin1String(videoMediaSourceId);
        source.type = QStringLiteral("media-source");
        source.timestamp = report.timestamp;
        source.values["kind"] = "video";
        if (m.frameWidth > 0 && m.frameHeight > 0) {
            source.values["width"] = m.frameWidth;
            source.values["height"] = m.frameHeight;
        }
        source.values["frames"] = m.sourceFrames;
        source.values["framesPerSecond"] = m.sourceFramesPerSecond;
        // Appending may reallocate the vector and leave `report` and `v` dangling, so this comes
        // after their last use and the loop ends right away.
        reports.push_back(std::move(source));
        return; // the first video stream only
    }
}

} // namespace

// "bytes-sent" and "bytes_sent" both become "bytesSent". A run of separators counts as one, and
// leading ones are dropped without raising the next letter, so "-id" gives "id".
QString camelCaseStatsKey(const char *key)
{
    QString out;
    bool upper = false;
    for (const char *c = key; *c; ++c) {
        if (*c == '-' || *c == '_') {
            upper = !out.isEmpty();
            continue;
        }
        out.append(upper ? QChar::fromLatin1(*c).toUpper() : QChar::fromLatin1(*c));
        upper = false;
    }
    return out;
}

StatsReports normaliseWebrtcStats(const GstStructure *answer, const std::optional<EncoderMeasurements> &measured)
{
    StatsReports reports;
    if (!answer)
        return reports;
    const int count = gst_structure_n_fields(answer);
    for (int i = 0; i < count; ++i) {
        const GValue *value = gst_structure_get_value(answer, gst_structure_nth_field_name(answer, i));
        // Fields of the answer that are not structures cannot be reports and are skipped.
        if (G_VALUE_TYPE(value) != GST_TYPE_STRUCTURE)
            continue;
        StatsReport report = reportFrom(gst_value_get_structure(value));
        mendCandidateType(report);
        reports.push_back(std::move(report));
    }
    // Must run before addMeasurements, which finds its stream by the kind and its MIME type by the
    // codecId that are set here.
    mendStreamKinds(reports);
    if (measured)
        addMeasurements(reports, *measured);
    return reports;
}

} // namespace quorvel
