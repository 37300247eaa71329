// Host calls in the web build: there is no Java VM in a browser, so every call goes to the in-process host,
// which the page's bundle provides (tools/family-web: it hands each call to JavaScript).
#include "detail/in_process_host.h"

namespace stage::detail {

void callStaticVoid(const std::string& classPath, const std::string& method, const char* signature,
                    const std::vector<HostValue>& args) {
    callInProcessHost(classPath, method, signature, args);
}

}  // namespace stage::detail
