// Thread sanitizer builds only: Mesa's software rasteriser (llvmpipe) is not instrumented, and its worker
// threads make the sanitizer report races inside the driver. Those builds draw on the calling thread instead.
#pragma once

namespace stage {

// Sets LP_NUM_THREADS=0 (unless the environment already sets it) in a thread sanitizer build; nothing
// otherwise. Call before the first EGL or GL initialisation of the process.
void keepDriverOnCallingThreadUnderThreadSanitizer();

}  // namespace stage
