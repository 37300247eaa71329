// The engine's own side of stage/engine_thread.h: the engine claims the engine thread when it launches, runs
// the handed-over work at the start of each frame, and gives the thread up when it goes.
#pragma once

namespace stage::detail {

// The calling thread becomes the engine thread.
void claimEngineThread();
// No engine thread any more; the work still waiting is dropped (one log line with how many items).
void releaseEngineThread();
// Runs, on the engine thread, the work handed over until now, in order; work handed over meanwhile waits for
// the next call.
void runHandedOverWork();

}  // namespace stage::detail
