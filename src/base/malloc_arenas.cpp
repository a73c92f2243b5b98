#include "base/malloc_arenas.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvel {

bool boundMallocArenas(int arenas)
{
#if defined(__GLIBC__)
    const bool bounded = mallopt(M_ARENA_MAX, arenas) == 1;
    // Setting the threshold also ends its raising by itself.
    return mallopt(M_MMAP_THRESHOLD, kMallocMmapThreshold) == 1 && bounded;
#else
    (void)arenas;
    return false;
#endif
}

} // namespace quorvel
