/*
 * Parses recorded answers back into GStreamer structures, runs each through normaliseWebrtcStats
 * and gives tests one StatsReports per non-blank line, in file order. Tests pick a reading by its
 * place, then look up single reports in it by type and kind. Made-up encoder figures can be passed
 * along, and the same ones then go to every line of the file.
 */
#pragma once
// Recorded "get-stats" answers of webrtcbin (one gst_structure_to_string line
// each, made with stats_fixture_recorder) and helpers to normalise them.

#include "media/stats/webrtc_stats_normaliser.h"
#include "test_support.h"

#include <QFile>

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <stdexcept>
#include <vector>

namespace quorvel::test {

// Each line of tests/stats/fixtures/<name> as a normalised reading.
inline std::vector<StatsReports> recordedReadings(const QString &name,
                                                  const std::optional<EncoderMeasurements> &measured = std::nullopt)
{
    gst_init(nullptr, nullptr);
    // The parser finds value types by their registered names, so the enum type has to be
    // registered before a line that mentions it can be read.
    g_type_class_unref(g_type_class_ref(GST_TYPE_WEBRTC_STATS_TYPE));
    QFile file(sourcePath(QStringLiteral("tests/stats/fixtures/") + name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + name.toStdString());
    std::vector<StatsReports> readings;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        GstStructure *answer = gst_structure_from_string(line.constData(), nullptr);
        if (!answer)
            throw std::runtime_error("unreadable fixture line in " + name.toStdString());
        readings.push_back(normaliseWebrtcStats(answer, measured));
        gst_structure_free(answer);
    }
    return readings;
}

inline const StatsReport *findReport(const StatsReports &reports, const QString &type,
                                     const QString &kind = {})
{
    for (const StatsReport &report : reports) {
        // An empty kind matches every report of the type, and the first match in reading order
        // wins.
        if (report.type == type && (kind.isEmpty() || statsKind(report) == kind))
            return &report;
    }
    return nullptr;
}

inline EncoderMeasurements measured1080p(qint64 framesEncoded)
{
    EncoderMeasurements m;
    m.encoderImplementation = QStringLiteral("x264enc");
    m.frameWidth = 1920;
    m.frameHeight = 1080;
    // The source stays one frame ahead of the encoder: 60 encoded frames give 61 here.
    m.sourceFrames = framesEncoded + 1;
    m.sourceFramesPerSecond = 30;
    m.framesEncoded = framesEncoded;
    m.keyFramesEncoded = 1;
    m.framesPerSecond = 30;
    // Time grows by 0.008 per frame, so 60 frames give 0.48.
    m.totalEncodeTime = double(framesEncoded) * 0.008;
    m.framesSent = framesEncoded;
    m.targetBitrate = 8'000'000;
    return m;
}

} // namespace quorvel::test
