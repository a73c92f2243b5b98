#include "media/media_hook.h"

#include "control_server.h"
#include "media/media_answerer.h"

namespace quorvel::receiver {

void attachMediaAnswerer(ControlServer &server, MediaAnswerer &answerer)
{
    server.onPresentSignal = [&answerer](const QString &, const Json &message, ControlServer::SendFunction send) {
        const Json data = message.contains("data") && message["data"].is_object() ? message["data"] : Json::object();
        const Json sessionId = data.contains("sessionId") ? data["sessionId"] : Json(nullptr);
        answerer.sendPresentSignal = [send, sessionId](const Json &signal) {
            // The wire order of a "present-signal": every key, null when unset.
            Json out;
            out["sessionId"] = sessionId;
            for (const char *key : {"type", "sdp", "candidate", "sdpMid", "sdpMLineIndex"})
                out[key] = signal.contains(key) ? signal[key] : Json(nullptr);
            send(QStringLiteral("present-signal"), out);
        };
        answerer.handlePresentSignal(data);
    };
}

} // namespace quorvel::receiver
