#include "connection/discovery/device_discovery.h"

namespace quorvel {

DeviceDiscovery::DeviceDiscovery(QObject *parent) : QObject(parent) {}

} // namespace quorvel
