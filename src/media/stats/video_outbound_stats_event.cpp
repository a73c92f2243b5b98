/*
 * Turns a session's sample history into the properties of one diagnostic event and sends it. Each
 * property is a comma-separated series over the same selected samples, built by a shared lambda
 * that is given a different formatter per field. Absent values are written as "null" instead of
 * being skipped, so the nth entry of every series belongs to the same sample.
 */
#include "media/stats/video_outbound_stats_event.h"

#include <charconv>
#include <cmath>

namespace quorvel {

namespace {

const QString nullText = QStringLiteral("null");

QString numberOrNull(const std::optional<double> &value)
{
    return value ? statsNumberText(*value) : nullText;
}

QString integerOrNull(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : nullText;
}

// Always prints two digits after the point: 10 becomes "10.00" and 3.14159 becomes "3.14".
QString twoDecimalsOrNull(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'f', 2) : nullText;
}

} // namespace

QString statsNumberText(double value)
{
    // Handled before to_chars, which would spell these values "nan" and "inf".
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Fixed notation needs up to 309 digits before the point, or about 325 after it for the
    // smallest values, so 400 characters always suffice and the error code needs no check.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // to_chars writes whole numbers without a point, so 30 arrives as "30" and leaves as "30.0".
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

EventProperties videoOutboundStatsProperties(const std::vector<OutboundVideoSample> &history)
{
    std::vector<const OutboundVideoSample *> used;
    // Five samples give indexes 0, 2 and 4; four give 0 and 2, so the newest sample is left out
    // when the count is even. The pointers refer into `history`, which must stay unchanged until
    // the series are built.
    for (std::size_t i = 0; i < history.size(); i += 2)
        used.push_back(&history[i]);

    // Returns a finished string at once. An empty history gives an empty text, not "null".
    const auto series = [&](auto text) {
        QStringList parts;
        for (const OutboundVideoSample *sample : used)
            parts << text(*sample);
        return parts.join(u',');
    };
    using S = OutboundVideoSample;
    EventProperties properties{
        {QStringLiteral("framesPerSecond"), series([](const S &s) { return numberOrNull(s.framesPerSecond); })},
        {QStringLiteral("framesSentPerSecond"), series([](const S &s) { return integerOrNull(s.framesSentPerSecond); })},
        {QStringLiteral("framesEncodedPerSecond"),
         series([](const S &s) { return integerOrNull(s.framesEncodedPerSecond); })},
        {QStringLiteral("bytesSentPerSecond"), series([](const S &s) { return integerOrNull(s.bytesSentPerSecond); })},
        {QStringLiteral("hugeFramesSentPerSecond"),
         series([](const S &s) { return integerOrNull(s.hugeFramesSentPerSecond); })},
        {QStringLiteral("keyFramesEncodedPerSecond"),
         series([](const S &s) { return integerOrNull(s.keyFramesEncodedPerSecond); })},
        {QStringLiteral("mediaSourceFramesPerSecond"),
         series([](const S &s) { return numberOrNull(s.mediaSourceFramesPerSecond); })},
        {QStringLiteral("packetSendDelayAvgMs"),
         series([](const S &s) { return twoDecimalsOrNull(s.packetSendDelayAvgMs); })},
        {QStringLiteral("encodeTimeAvgMs"), series([](const S &s) { return twoDecimalsOrNull(s.encodeTimeAvgMs); })},
        {QStringLiteral("qpSumAvg"), series([](const S &s) { return numberOrNull(s.qpSumAvg); })},
        {QStringLiteral("targetBitrate"), series([](const S &s) { return numberOrNull(s.targetBitrate); })},
        {QStringLiteral("availableOutgoingBitrate"),
         series([](const S &s) { return numberOrNull(s.availableOutgoingBitrate); })},
    };
    // An empty history and an encoder that was not reported both end as an empty text. The check
    // on `used` must come first, as back() needs an element.
    properties.set(QStringLiteral("encoderImplementation"),
                   used.empty() ? QString() : used.back()->encoderImplementation.value_or(QString()));
    return properties;
}

void reportVideoOutboundStats(const std::vector<OutboundVideoSample> &history, EventTracker &tracker)
{
    tracker.trackDiagnosticEvent(QStringLiteral("video_outbound_stats"), videoOutboundStatsProperties(history));
}

} // namespace quorvel
