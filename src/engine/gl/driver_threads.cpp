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
