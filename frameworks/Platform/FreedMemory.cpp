/*
 * Trims glibc's heap; without glibc does nothing.
 */
#include "Platform/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    // Zero keeps only minimal spare space at the heap's top.
    malloc_trim(0);
#endif
}
} // namespace Platform
