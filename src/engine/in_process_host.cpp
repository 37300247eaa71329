/*
 * Routes static void calls, named by class path and method, to the one process-wide host, or logs
 * and drops them while none is set.
 */
#include <atomic>

#include "detail/in_process_host.h"
#include "stage/log.h"

namespace stage {
namespace {

std::atomic<InProcessHost*> g_host{nullptr};

}  // namespace

InProcessHost* setInProcessHost(InProcessHost* host) {
    return g_host.exchange(host);
}

namespace detail {

void callInProcessHost(const std::string& classPath, const std::string& method, const char* signature,
                       const std::vector<HostValue>& args) {
    // A single load, so the null test and the call use the same pointer even if setInProcessHost
    // swaps it in between.
    if (InProcessHost* host = g_host.load()) {
        host->callStaticVoid(classPath, method, signature, args);
    } else {
        log("callStaticVoidMethod(%s, %s, %s): no host, call dropped", classPath.c_str(), method.c_str(),
            signature);
    }
}

}  // namespace detail
}  // namespace stage
