#pragma once

#include "base/telemetry_device_info.h"

namespace quorvel {

// This machine: "Linux", the system locale name, the distribution's name and
// "Linux " with the kernel version.
TelemetryDeviceInfo readTelemetryDeviceInfo();

} // namespace quorvel
