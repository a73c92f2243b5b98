#pragma once
// How the session reads the receiver's half of the negotiation: the SDP
// answer, and the media line each of its ICE candidates belongs to.

#include "common/session_types.h"

#include <QString>

#include <gst/sdp/sdp.h>

namespace quorvel {

// The answer's text as an SDP message, which the caller owns (free it with
// gst_sdp_message_free); nullptr when the text is empty or not SDP. The
// engine's parser is lenient: lines it cannot read are skipped.
GstSDPMessage *parseAnswerSdp(const QString &text);

// The media line of a received candidate: its "sdpMLineIndex" when given,
// else the section of the remote description whose "a=mid:" equals its
// "sdpMid" (the last one when several do); -1 when neither names a line.
int candidateMediaLine(const RtcSignal &candidate, const GstSDPMessage *remote);

} // namespace quorvel
