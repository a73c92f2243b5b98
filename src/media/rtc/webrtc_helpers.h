#pragma once
// Small helpers over webrtcbin shared by the sender's session and the
// remote-screen client: the engine's peer-connection state in our terms, SDP
// text both ways, the replies of the offer, answer and description promises,
// and the names of engine errors and enum values.

#include "common/session_types.h"

#include <QString>
#include <QStringList>

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

namespace quorvel {

PeerConnectionState peerConnectionStateOf(GstWebRTCPeerConnectionState state);
// A data channel's ready state (the engine's value) as the logs name it,
// e.g. "RTCDataChannelOpen".
QString dataChannelStateName(int state);

// The description's SDP as text.
QString sdpText(const GstWebRTCSessionDescription *description);
// A description of that type from SDP text, owned by the caller; null when
// the text is not SDP.
GstWebRTCSessionDescription *sessionDescriptionFromText(const QString &sdp, GstWebRTCSDPType type);

// The description a "create-offer" or "create-answer" promise replied with
// (kind: "offer" or "answer"), owned by the caller; null, with the reason in
// *error, when the engine replied with an error or without one.
GstWebRTCSessionDescription *promisedDescription(GstPromise *promise, const char *kind, QString *error);
// What a "set-local-description" or "set-remote-description" promise replied:
// empty on success, else the engine's error.
QString promiseError(GstPromise *promise);

// The error's message; empty without one.
QString errorText(const GError *error);
// The nick of an enum value of that type ("connected"), or the number.
QString engineEnumName(GType type, int value);
// The nicks of the flags an object's flags property holds ("zerolatency").
QStringList engineFlagNames(gpointer object, const char *property);

} // namespace quorvel
