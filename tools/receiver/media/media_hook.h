#pragma once
// Joins the media answerer to the control side: "present-signal" messages a
// client sends go to the answerer, and the answerer's answer and candidates go
// back to that client as "present-signal" messages carrying its sessionId.

namespace quorvel::receiver {

class ControlServer;
class MediaAnswerer;

void attachMediaAnswerer(ControlServer &server, MediaAnswerer &answerer);

} // namespace quorvel::receiver
