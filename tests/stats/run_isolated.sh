#!/bin/sh
# Runs a test program in a network namespace of its own with only loopback up
# when that can be made (as root); otherwise as it is: its ICE agents are
# bound to 127.0.0.1 either way.
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null && unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
