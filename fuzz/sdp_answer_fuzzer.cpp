// libFuzzer target for the receiver's half of the negotiation as the session
// reads it: the input's first line is a candidate's "sdpMid", the rest the SDP
// answer. The answer is parsed (and freed, also when refused), the candidate's
// media line looked up in it, the video codec it chose read from it, and the
// answer masked as the event log writes it.
#include "base/masking.h"
#include "fuzz_support.h"
#include "media/rtc/remote_description.h"
#include "media/rtc/video_codecs.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const qsizetype newline = input.indexOf('\n');
    RtcSignal candidate;
    candidate.type = RtcSignalType::candidate;
    candidate.candidate = QStringLiteral("candidate:1 1 UDP 2122252543 127.0.0.1 40000 typ host");
    candidate.sdpMid = QString::fromUtf8(newline < 0 ? input : input.left(newline));
    const QString answer = QString::fromUtf8(newline < 0 ? QByteArray() : input.mid(newline + 1));

    maskJsonSecrets(nlohmann::ordered_json{{"type", "answer"}, {"sdp", answer.toStdString()}});
    GstSDPMessage *message = parseAnswerSdp(answer);
    const int line = candidateMediaLine(candidate, message);
    if (message) {
        fuzz::check(line < int(gst_sdp_message_medias_len(message)), "the media line exists");
        if (const auto video = negotiatedVideoCodec(message))
            fuzz::check(video->payloadType >= 0 && video->payloadType <= 127, "an RTP payload type");
        gst_sdp_message_free(message);
    } else {
        fuzz::check(line == -1, "no media line without an answer");
    }
    return 0;
}
