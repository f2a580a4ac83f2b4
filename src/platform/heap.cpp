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
    // turned image is a fresh mapping whose pages are faulted in again, at start-up and at every
    // frame of a swing. Held, the string kept about 2 MB less at rest; the start and the breeze
    // measured no better for it on this machine, within the noise of the other work on it.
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
