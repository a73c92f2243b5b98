// How the session reads the receiver's answer and finds its candidates' media
// lines.
#include "media/rtc/remote_description.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Sections count from 0: video with mid "v" is 0, the data channel with mid "d" is 1 and audio is
// 2. Audio repeats "d" on purpose, to pin down which section a shared mid selects.
const QString answer = QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
                                      "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:v\r\n"
                                      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:d\r\n"
                                      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:d\r\n");

RtcSignal candidate(std::optional<QString> mid, std::optional<int> line)
{
    RtcSignal signal;
    signal.candidate = QStringLiteral("candidate:1 1 UDP 1 127.0.0.1 9 typ host");
    signal.sdpMid = std::move(mid);
    signal.sdpMLineIndex = line;
    return signal;
}

} // namespace

TEST(RemoteDescription, AnswerAndCandidateLines)
{
    // Empty text gives null and not an empty message, so callers can tell a missing answer by the
    // pointer.
    EXPECT_EQ(parseAnswerSdp(QString()), nullptr);
    GstSDPMessage *sdp = parseAnswerSdp(answer);
    ASSERT_NE(sdp, nullptr);
    EXPECT_EQ(gst_sdp_message_medias_len(sdp), 3u);

    struct Row {
        std::optional<QString> mid;
        std::optional<int> line;
        int expected;
    };
    const Row rows[] = {
        {QStringLiteral("v"), std::nullopt, 0},
        {QStringLiteral("d"), std::nullopt, 2}, // a repeated mid: the last section
        {QStringLiteral("x"), std::nullopt, -1},
        {QStringLiteral("v"), 1, 1},            // the index wins
        {std::nullopt, 7, 7},                   // not checked against the answer here
        {std::nullopt, std::nullopt, -1},
    };
    // The trace names the row by its mid, or "-" where it has none.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mid.value_or(QStringLiteral("-")).toStdString());
        EXPECT_EQ(candidateMediaLine(candidate(row.mid, row.line), sdp), row.expected);
    }
    // Without a parsed answer there are no sections to search for the mid, so the result is -1, as
    // for an unknown mid.
    EXPECT_EQ(candidateMediaLine(candidate(QStringLiteral("v"), std::nullopt), nullptr), -1);
    // The parsed message belongs to the caller, who has to free it.
    gst_sdp_message_free(sdp);
}
