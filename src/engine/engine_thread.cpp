#include "stage/engine_thread.h"

#include <mutex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "detail/engine_thread_owner.h"
#include "stage/log.h"

namespace stage {
namespace {

// The engine thread and the work waiting for it, under one lock: other threads read the one and add to the
// other while the engine thread claims, runs and releases. Vectors: the frame's empty swap allocates nothing
// (an empty std::deque allocates when it is made, twice a frame).
struct HandOver {
    std::mutex mutex;
    bool claimed = false;
    std::thread::id owner;
    std::vector<std::function<void()>> waiting;
};

HandOver& handOver() {
    static HandOver instance;
    return instance;
}

}  // namespace

bool isEngineThread() {
    HandOver& state = handOver();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.claimed && state.owner == std::this_thread::get_id();
}

namespace {

std::string streamed(std::thread::id id) {
    std::ostringstream text;
    text << id;
    return text.str();
}

}  // namespace

std::string threadText(std::thread::id id) {
    // A stream costs more than the rest of a log line (every text change logs the thread): each thread keeps
    // its own text.
    thread_local const std::thread::id mine = std::this_thread::get_id();
    thread_local const std::string mineText = streamed(mine);
    return id == mine ? mineText : streamed(id);
}

bool handToEngineThread(std::function<void()> work) {
    HandOver& state = handOver();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.claimed) {
            state.waiting.push_back(std::move(work));
            return true;
        }
    }
    log("handToEngineThread: refused: no engine is launched");
    return false;
}

namespace detail {

void claimEngineThread() {
    std::lock_guard<std::mutex> lock(handOver().mutex);
    handOver().claimed = true;
    handOver().owner = std::this_thread::get_id();
}

void releaseEngineThread() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(handOver().mutex);
        handOver().claimed = false;
        handOver().owner = std::thread::id();
        dropped.swap(handOver().waiting);
    }
    // Destroyed outside the lock: a closure's destructor may hand over work itself.
    if (!dropped.empty())
        log("engine thread: %zu item(s) of handed-over work dropped: the engine is gone", dropped.size());
}

void runHandedOverWork() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(handOver().mutex);
        due.swap(handOver().waiting);
    }
    for (std::function<void()>& work : due) work();
}

}  // namespace detail
}  // namespace stage
