#include "media/capture/capture_errors.h"

#include "base/logging.h"

namespace quorvel {

bool namesRefusedPermission(const QString &errorText)
{
    static const char *const kMarkers[] = {
        "NotAllowedError",   "screenRequestPermissions",
        "not authorized",    // GStreamer's resource error for a refused access
        "access denied",     // PulseAudio refusing a client
        "permission denied", // the system refusing a device or socket
    };
    for (const char *marker : kMarkers) {
        if (errorText.contains(QLatin1String(marker), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void logCaptureError(const QString &message, const QString &error, const QString &details)
{
    const bool refused = namesRefusedPermission(error) || namesRefusedPermission(details);
    appLogger().log(refused ? LogLevel::Warning : LogLevel::Severe, message, error, details);
}

} // namespace quorvel
