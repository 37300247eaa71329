// Bytes the process has allocated and not freed (the sanitizers' allocator when there is one): tells memory
// in use from memory an allocator only holds, for the tests that check that memory stays flat.
#pragma once

#include <malloc.h>

#include <cstddef>

#include "stage/sanitizers.h"

#if STAGE_ADDRESS_SANITIZER || STAGE_THREAD_SANITIZER
// The sanitizers' allocator statistics (gcc ships no header for them).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace family::testing {

inline size_t allocated_bytes() {
#if STAGE_ADDRESS_SANITIZER || STAGE_THREAD_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace family::testing
