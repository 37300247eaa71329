#include "gl/driver_threads.h"

#include <cstdlib>

namespace stage {

void keepDriverOnCallingThreadUnderThreadSanitizer() {
#if defined(__SANITIZE_THREAD__)
    setenv("LP_NUM_THREADS", "0", 0);
#endif
}

}  // namespace stage
