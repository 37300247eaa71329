// How the GL driver runs under the sanitizers. Mesa's software rasteriser (llvmpipe) is not instrumented:
// under the thread sanitizer its worker threads make the sanitizer report races inside the driver, so those
// builds draw on the calling thread instead. Under the address sanitizer, the leak check at exit is told not
// to follow the thread-local blocks of libraries opened at run time through __tls_get_addr (the driver's
// LLVM among them; driver_threads.cpp says why): every program that opens a view links that default.
#pragma once

namespace stage {

// Sets LP_NUM_THREADS=0 (unless the environment already sets it) in a thread sanitizer build; nothing
// otherwise. Call before the first EGL or GL initialisation of the process.
void keepDriverOnCallingThreadUnderThreadSanitizer();

}  // namespace stage
