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
    // The mapping threshold is left to rise as it does: held at 128 kB, every card, shadow and
    // turned image was a fresh mapping with its pages faulted in, which made the start 90 ms
    // slower and the breeze dearer, for 2 MB less at rest.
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
