/*
 * Fills the telemetry device description from the system locale and QSysInfo at each call; nothing
 * is stored here between calls.
 */
#include "telemetry/device_info.h"

#include <QLocale>
#include <QSysInfo>

namespace quorvel {

TelemetryDeviceInfo readTelemetryDeviceInfo()
{
    return TelemetryDeviceInfo{QStringLiteral("Linux"), QLocale::system().name(),
                               QSysInfo::prettyProductName(),
                               QStringLiteral("Linux ") + QSysInfo::kernelVersion()};
}

} // namespace quorvel
