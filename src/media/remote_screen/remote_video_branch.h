#pragma once
// The decoding end both remote-screen sessions share: RTP of the named
// encoding in, depayload, parse, decode, convert to 32-bit RGB, and every
// frame handed to a RemoteVideoSink by an appsink.

#include <gst/gst.h>

#include <functional>

namespace quorvel {

class RemoteVideoSink;

// "H264" or "VP8"; null for another encoding. The bin has a "sink" ghost pad.
// `onFrame` runs on the streaming thread after each frame reached the sink.
GstElement *makeRemoteVideoBranch(const char *encodingName, RemoteVideoSink *sink, std::function<void()> onFrame);

} // namespace quorvel
