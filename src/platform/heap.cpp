#include "platform/heap.h"

// <cstdlib> brings the C library's own definitions (__GLIBC__ among them) before they are tested.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Heap {

void configure()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
}

void trim()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Heap
