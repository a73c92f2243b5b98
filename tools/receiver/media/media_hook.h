#pragma once
// Joins the media answerer to the control side: "present-signal" messages a
// client sends go to the answerer, and the answerer's answer and candidates go
// back to that client as "present-signal" messages carrying its sessionId.

namespace quorvel::receiver {

class ControlServer;
class MediaAnswerer;

struct MediaHookOptions {
    // Holds the answer back until the first own candidate has gone out, so
    // the sender meets candidates that arrive before the answer.
    bool answerAfterFirstCandidate = false;
};

void attachMediaAnswerer(ControlServer &server, MediaAnswerer &answerer, MediaHookOptions options = {});

} // namespace quorvel::receiver
