#pragma once
// The one place that hides secrets before text reaches a log line, a log
// file, a crash report or telemetry: passwords, tokens, ICE credentials and
// multicast keys, in control frames, SDP, server URLs and JSON records.

#include <QString>

#include <nlohmann/json.hpp>

namespace quorvel {

// A frame's text (or a log line that carries one) with the values of
// "reconnectionToken", "credential", "keyHex", "saltHex", "password" and
// "token", the "token", "password" and "signature" query parameters, the ICE
// passwords of SDP texts ("a=ice-pwd:") and the user and password of URLs
// ("turn://user:pass@host", "turn:user:pass@host") replaced by a mask. Works
// on text that is not valid JSON too.
QString maskChannelSecrets(const QString &text);

// The text as a log line may carry it: its secrets masked first (a secret
// cut in two would no longer be recognised), then cut to at most maxChars
// characters. Every logged text that is shortened goes through here.
QString maskSecretsAndCut(const QString &text, qsizetype maxChars);

// The URL's text without its query (and fragment), where signed requests
// carry their token and signature.
QString urlWithoutQuery(const QString &url);

// SDP with the value of every "a=ice-pwd:" line masked, also where the SDP is
// written as a JSON string.
QString maskIcePasswords(const QString &sdp);

// The JSON with the value of every secret key ("credential", "password",
// "token", "icePwd", "ice-pwd", any case) masked, and ICE passwords in SDP
// texts and the user and password of server URLs masked in every string.
nlohmann::ordered_json maskJsonSecrets(nlohmann::ordered_json json);

} // namespace quorvel
