// A library that deliberate_leak opens at run time, as Mesa opens its LLVM: glibc allocates its thread-local
// block with malloc on each thread's first use of it.
#include "thread_local_library.h"

namespace {

thread_local ThreadSlot slot;

}  // namespace

extern "C" ThreadSlot* thread_local_slot() {
    return &slot;
}
