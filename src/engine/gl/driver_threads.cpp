#include "gl/driver_threads.h"

#include <cstdlib>

#include "stage/sanitizers.h"

namespace stage {

void keepDriverOnCallingThreadUnderThreadSanitizer() {
#if STAGE_THREAD_SANITIZER
    setenv("LP_NUM_THREADS", "0", 0);
#endif
}

}  // namespace stage

#if STAGE_ADDRESS_SANITIZER
// The driver's LLVM, opened at run time, has thread-local variables whose block glibc allocates with malloc
// on a thread's first use. The address sanitizer's runtime records each such block to scan it at the leak
// check, and guesses its size from a header that glibc used to put before the block: when the block happens
// to begin 16 bytes into a page (one placement in 256 for LLVM's block; where it lands depends on what the
// other threads allocated meanwhile), it takes the allocator's own bookkeeping for a start and a size, and
// the leak check at exit scans memory that is not there ("Tracer caught signal 11 ... LeakSanitizer has
// encountered a fatal error"). Without that record the blocks are still scanned, as heap blocks that the
// thread's own thread-local area points to, so nothing they hold is taken for a leak, and no leak of ours
// goes unseen (tests/leaks). An option set in ASAN_OPTIONS still wins over this default.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
