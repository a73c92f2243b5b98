#pragma once
// What telemetry and analytics report about the machine, read once at start.

#include <QString>

namespace quorvel {

struct TelemetryDeviceInfo {
    QString osName;    // "Linux"
    QString locale;    // the platform locale name, e.g. "en_US"
    QString model;     // the distribution, e.g. "Debian GNU/Linux 12 (bookworm)"
    QString osVersion; // "Linux " and the kernel version
};

} // namespace quorvel
