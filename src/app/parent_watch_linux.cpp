#include "app/parent_watch.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace quorvel {

bool endWithParent(qint64 expectedParent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before the request: then this process has
    // been handed to another parent already.
    return expectedParent <= 0 || qint64(::getppid()) == expectedParent;
}

} // namespace quorvel
