/*
 * Asks glibc to return free heap memory; elsewhere does nothing.
 */
#include "stage/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace stage {

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace stage
