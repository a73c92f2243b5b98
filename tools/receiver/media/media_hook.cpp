/*
 * Connects a ControlServer and a MediaAnswerer in both directions. An offer installs a reply
 * callback bound to that client's send function and session id, then the data goes to the
 * answerer; candidates reuse the callback already there. The answerer is captured by reference and
 * must outlive the server's use of this handler.
 */
#include "receiver/media/media_hook.h"

#include "receiver/control_server.h"
#include "receiver/media/media_answerer.h"

#include <memory>
#include <optional>

namespace quorvel::receiver {

void attachMediaAnswerer(ControlServer &server, MediaAnswerer &answerer, MediaHookOptions options)
{
    server.onPresentSignal = [&answerer, options](const QString &, const Json &message,
                                                  ControlServer::SendFunction send) {
        const Json data = message.contains("data") && message["data"].is_object() ? message["data"] : Json::object();
        const Json sessionId = data.contains("sessionId") ? data["sessionId"] : Json(nullptr);
        if (data.value("type", std::string()) == "offer") {
            // Shared pointers let copies of the callback see the same state. They are made anew
            // for an offer, so an answer held for an earlier one cannot slip into this session.
            auto heldAnswer = std::make_shared<std::optional<Json>>();
            auto candidateSent = std::make_shared<bool>(false);
            answerer.sendPresentSignal = [send, sessionId, options, heldAnswer, candidateSent](const Json &signal) {
                // The wire order of a "present-signal": every key, null when unset.
                auto out = [&](const Json &s) {
                    Json data;
                    data["sessionId"] = sessionId;
                    for (const char *key : {"type", "sdp", "candidate", "sdpMid", "sdpMLineIndex"})
                        data[key] = s.contains(key) ? s[key] : Json(nullptr);
                    send(QStringLiteral("present-signal"), data);
                };
                const bool answer = signal.value("type", std::string()) == "answer";
                if (answer && options.answerAfterFirstCandidate && !*candidateSent) {
                    *heldAnswer = signal;
                    // If no candidate follows, the answer stays held.
                    return;
                }
                out(signal);
                if (!answer)
                    *candidateSent = true;
                // The slot is emptied as the answer is taken, so later candidates do not send it
                // again. The wire order is first candidate, answer, remaining candidates.
                if (*candidateSent && heldAnswer->has_value())
                    out(*std::exchange(*heldAnswer, std::nullopt));
            };
        }
        answerer.handlePresentSignal(data);
    };
}

} // namespace quorvel::receiver
