#pragma once
// The sound end both remote-screen sessions share: RTP of the named encoding
// in, a jitter buffer, depayload, decode, and play on the PC's current
// default output (PulseAudio; whatever output the audio switcher chose).
// A branch that fails (no decoder, no sound server, a decoding error) is
// logged once, drops what reaches it from then on and never stops the
// picture that shares its pipeline.

#include <gst/gst.h>

#include <QString>

#include <functional>

namespace quorvel {

// "OPUS", "PCMU" or "PCMA" (other encodings fail at once). The bin has a
// "sink" ghost pad. `onFailure` runs once, on whichever thread failed, with
// the reason.
GstElement *makeRemoteAudioBranch(const char *encodingName, std::function<void(const QString &)> onFailure);

// For a pipeline's synchronous bus handler, on the posting thread: true when
// the message came from inside a remote audio branch; an error there fails
// that branch (and only that branch).
bool handleRemoteAudioMessage(GstMessage *message);

} // namespace quorvel
