#pragma once
// What telemetry and analytics report about the machine.

#include <QString>

namespace quorvel {

struct TelemetryDeviceInfo {
    QString osName;
    QString locale;
    QString windowsEdition; // empty off Windows
    QString versionText;
};

} // namespace quorvel
