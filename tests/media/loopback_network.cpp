/*
 * Tries once, during static initialization, to move the process into a network namespace of its
 * own with loopback up, and keeps the outcome in a constant that both query functions read.
 */
#include "loopback_network.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace quorvel::test {

namespace {

bool enterNamespace()
{
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0)
        return false;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    // The flags were read first so that IFF_UP is added to them rather than replacing them.
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

// Runs before main(), while the process has a single thread.
const bool g_isolated = enterNamespace();

} // namespace

bool isolatedNetwork()
{
    return g_isolated;
}

QString isolationNote()
{
    return g_isolated ? QStringLiteral("own network namespace (loopback only)")
                      : QStringLiteral("host namespace, ICE confined to 127.0.0.1 (not root)");
}

} // namespace quorvel::test
