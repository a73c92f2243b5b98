// The statistics and event log files: names, where they go, what they hold,
// and that no ICE password or credential ever reaches them.

#include "log_capture.h"
#include "media/stats/rtc_log_writer.h"
#include "media/stats/session_statistics.h"
#include "stats_fixtures.h"
#include "stats_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Json = nlohmann::ordered_json;

const char *const offerSdp = "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=ice-ufrag:Ufr4\r\n"
                             "a=ice-pwd:S3cretIcePassw0rdValue\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n";

QStringList filesIn(const QString &dir, const QString &prefix)
{
    return QDir(dir).entryList({prefix + u'*'}, QDir::Files, QDir::Name);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The records of a statistics log: JSON lists separated by blank lines.
std::vector<Json> statsRecords(const QByteArray &text)
{
    std::vector<Json> records;
    for (const QByteArray &chunk : text.split('\n')) {
        if (!chunk.isEmpty())
            records.push_back(Json::parse(chunk.toStdString()));
    }
    return records;
}

class RtcLogWriterTest : public ::testing::Test
{
protected:
    RtcLogWriterTest() : writer([this] { return clock; }) {}

    qint64 clock = 1700000000123;
    QTemporaryDir temp;
    RtcLogWriter writer;
};

} // namespace

TEST_F(RtcLogWriterTest, StatsLogAppendsEveryReadingToOneFilePerWriter)
{
    const QString dir = temp.path() + QStringLiteral("/logs/webrtc");
    writer.writeStats({}); // off: nothing
    EXPECT_FALSE(QDir(dir).exists());

    writer.configure(dir, true, false);
    const auto readings = recordedReadings(QStringLiteral("bundled_audio_video.txt"), measured1080p(30));
    writer.writeStats(readings[0]);
    clock += 1000;
    writer.writeStats(readings[1]); // a later presentation: the same file
    EXPECT_EQ(writer.statsLogFileName(), QStringLiteral("webrtc_stats_log_1700000000123"));
    EXPECT_EQ(writer.statsLogPath(), dir + QStringLiteral("/webrtc_stats_log_1700000000123"));

    const QByteArray text = readAll(writer.statsLogPath());
    EXPECT_TRUE(text.endsWith("]\n\n"));
    const auto records = statsRecords(text);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[0].size(), readings[0].size());
    const Json &first = records[0][0];
    std::vector<std::string> keys;
    for (const auto &item : first.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "timestamp", "values"}));
    EXPECT_EQ(first["id"], readings[0][0].id.toStdString());

    // A folder deleted while the log is on is made again; the name stays.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    writer.writeStats(readings[2]);
    EXPECT_EQ(statsRecords(readAll(writer.statsLogPath())).size(), 1u);

    // After a reset a new file is started.
    writer.reset();
    writer.configure(dir, true, false);
    writer.writeStats(readings[3]);
    EXPECT_EQ(filesIn(dir, QStringLiteral("webrtc_stats_log_")).size(), 2);
}

TEST_F(RtcLogWriterTest, AnUnwritableFolderFailsTheWrite)
{
    QFile blocker(temp.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    writer.configure(blocker.fileName(), true, false);
    EXPECT_THROW(writer.writeStats({}), std::runtime_error);
}

TEST_F(RtcLogWriterTest, EventLogIsOneFilePerSessionOfJsonLines)
{
    EXPECT_FALSE(writer.startEventLog(true)); // off
    writer.configure(QString(), false, true);
    EXPECT_FALSE(writer.startEventLog(true)); // no folder
    writer.configure(temp.path(), false, true);
    EXPECT_FALSE(writer.startEventLog(false)); // no peer connection
    EXPECT_TRUE(filesIn(temp.path(), QStringLiteral("webrtc_event_log_")).isEmpty());

    ASSERT_TRUE(writer.startEventLog(true));
    const QString firstPath = writer.eventLogPath();
    EXPECT_EQ(writer.eventLogFileName(), QStringLiteral("webrtc_event_log_1700000000123"));
    writer.logEvent(QStringLiteral("connection-state"), {{"state", "connected"}});
    writer.stopEventLog();
    EXPECT_EQ(writer.eventLogFileName(), QString());
    writer.logEvent(QStringLiteral("after-stop")); // no log runs: dropped

    clock += 5000;
    ASSERT_TRUE(writer.startEventLog(true));
    writer.stopEventLog();
    EXPECT_EQ(filesIn(temp.path(), QStringLiteral("webrtc_event_log_")).size(), 2);

    std::vector<std::string> events;
    for (const QByteArray &line : readAll(firstPath).split('\n')) {
        if (line.isEmpty())
            continue;
        const Json json = Json::parse(line.toStdString());
        EXPECT_EQ(json["time"], 1700000000123);
        events.push_back(json["event"]);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"log-start", "connection-state", "log-stop"}));

    // Switched off while a session runs: its log still ends with that session
    // and the next session writes nowhere.
    clock += 5000;
    ASSERT_TRUE(writer.startEventLog(true));
    const QString lastPath = writer.eventLogPath();
    writer.configure(temp.path(), false, false);
    writer.stopEventLog();
    EXPECT_FALSE(writer.startEventLog(true));
    writer.logEvent(QStringLiteral("next-session"));
    EXPECT_TRUE(readAll(lastPath).endsWith("\"event\":\"log-stop\"}\n"));
    EXPECT_EQ(filesIn(temp.path(), QStringLiteral("webrtc_event_log_")).size(), 3);
}

TEST_F(RtcLogWriterTest, LogFilesNeverHoldIcePasswordsOrCredentials)
{
    writer.configure(temp.path(), true, true);
    ASSERT_TRUE(writer.startEventLog(true));
    writer.logEvent(QStringLiteral("local-description"), {{"type", "offer"}, {"sdp", offerSdp}});
    writer.logEvent(QStringLiteral("ice-servers"),
                    {{"iceServers", Json::array({{{"urls", {"turn:127.0.0.1:3478"}},
                                                  {"username", "user"},
                                                  {"credential", "TurnCr3dentialValue"}}})}});
    writer.logEvent(QStringLiteral("signal"), {{"password", "R00mPasswordValue"}, {"token", "T0kenValue"}});

    // A whole session's statistics, with the one-second summaries in the event log.
    KeptTelemetry telemetry;
    EventTracker tracker(std::make_shared<KeptAnalytics>());
    SessionStatistics stats(SessionStatisticsOptions{.logWriter = &writer, .tracker = &tracker});
    auto source = std::make_shared<ScriptedStatsSource>();
    for (const auto &reading : recordedReadings(QStringLiteral("bundled_audio_video.txt"), measured1080p(30)))
        source->readings.push_back(reading);
    StatsReports withSecret = *source->readings.back();
    withSecret.push_back({QStringLiteral("x"), QStringLiteral("certificate"), 0,
                          {{"note", "a=ice-pwd:S3cretIcePassw0rdValue"}}});
    withSecret.push_back({QStringLiteral("ice-candidate-local_relay"), QStringLiteral("local-candidate"), 0,
                          {{"candidateType", "relay"}, {"url", "turn://relay-user:TurnUrlS3cret@127.0.0.1:3478"}}});
    source->readings.push_back(withSecret);
    stats.setSource(source);
    stats.startStats();
    for (int i = 0; i < 5; ++i)
        stats.onStatsTick();
    writer.stopEventLog();

    const QByteArray eventLog = readAll(temp.path() + u'/' + filesIn(temp.path(), QStringLiteral("webrtc_event_log_")).value(0));
    const QByteArray statsLog = readAll(writer.statsLogPath());
    ASSERT_FALSE(eventLog.isEmpty());
    ASSERT_EQ(statsRecords(statsLog).size(), 5u);
    EXPECT_TRUE(eventLog.contains("a=ice-pwd:***"));
    EXPECT_TRUE(eventLog.contains("a=ice-ufrag:Ufr4"));
    EXPECT_EQ(eventLog.count("\"event\":\"stats-summary\""), 5);
    EXPECT_TRUE(statsLog.contains("turn://***@127.0.0.1:3478"));
    for (const char *secret : {"S3cretIcePassw0rdValue", "TurnCr3dentialValue", "R00mPasswordValue", "T0kenValue",
                               "relay-user", "TurnUrlS3cret"}) {
        EXPECT_FALSE(eventLog.contains(secret)) << secret;
        EXPECT_FALSE(statsLog.contains(secret)) << secret;
    }
}
