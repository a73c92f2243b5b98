#pragma once
// Rules that shape the offer so the receiver settles on H.264 video: the fixed
// profile-level-id rewrite, the H.264 profile of a payload, and the fallback
// rewrite that strips every codec but the preferred ones when codec
// preferences could not be set on the transceivers.

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

enum class H264CodecProfile { baseline, constrainedBaseline, main, high, unknown };

// "H264CodecProfile." followed by the value name.
QString h264CodecProfileName(H264CodecProfile profile);

inline const QStringList kDefaultCodecOrder = {QStringLiteral("h264"), QStringLiteral("vp8"),
                                               QStringLiteral("vp9")};

// Every "profile-level-id=640c1f" becomes "profile-level-id=42e032".
QString rewriteH264ProfileLevelId(const QString &sdp);

// The profile named by the first fmtp line of the payload in the first video
// section; unknown without a video section, a matching fmtp line or a known id.
H264CodecProfile h264ProfileOf(const QString &sdp, const QString &payload);

// Keeps only opus in the first audio section and, in the first video section,
// the payloads of codecOrder's first codec whose profile is not baseline,
// together with their fmtp and rtcp-fb lines. Returns none (and the reason in
// *error) when the text is not SDP.
std::optional<QString> modifySdpForCodecPreferences(const QString &sdp, const QStringList &codecOrder,
                                                    QString *error);

} // namespace quorvel
