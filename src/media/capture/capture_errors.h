#pragma once
// How a failed capture is logged. A capture that the desktop refused (a
// permission the user or the system did not grant) is not a fault of the
// program and is logged at WARNING; every other capture failure at SEVERE.

#include <QString>

namespace quorvel {

// True when the error's text names a refused permission: "NotAllowedError"
// or "screenRequestPermissions", or the engine's own words for it ("not
// authorized", "access denied", "permission denied"), in any letter case.
bool namesRefusedPermission(const QString &errorText);

// Logs the failure at WARNING when its error or details name a refused
// permission, else at SEVERE.
void logCaptureError(const QString &message, const QString &error, const QString &details = {});

} // namespace quorvel
