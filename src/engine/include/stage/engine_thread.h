// The engine thread and work handed to it. The engine thread is the one that launched the engine (Engine::
// launch); every node, scene and host call belongs to it. Another thread that must act on the engine hands
// its work over instead: it runs on the engine thread at the start of the next frame, before anything else in
// that frame, in the order it was handed over. Work still waiting when the engine goes is dropped (logged).
// Every function here may be called from any thread.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace stage {

// True on the engine thread while an engine is launched.
bool isEngineThread();

// A thread's identifier as text, for log lines (the calling thread's by default).
std::string threadText(std::thread::id id = std::this_thread::get_id());

// Queues work for the start of the engine's next frame. False, with a log line, when no engine is launched
// (the work is dropped).
bool handToEngineThread(std::function<void()> work);

}  // namespace stage
