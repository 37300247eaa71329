// The in-process host of every build: where a host call goes when no Java VM takes it (always, in the web
// build, which has none).
#pragma once

#include <string>
#include <vector>

#include "stage/host_call.h"

namespace stage::detail {

// Hands the call to the in-process host that setInProcessHost installed; without one the call is dropped,
// with a log line.
void callInProcessHost(const std::string& classPath, const std::string& method, const char* signature,
                       const std::vector<HostValue>& args);

}  // namespace stage::detail
