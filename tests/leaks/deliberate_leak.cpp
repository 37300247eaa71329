// Leaks on purpose, after running the real home screen on headless EGL with the sample document (GL driver,
// Pango, fontconfig all in use): the leak checker, with the suite's options and suppressions, must report
// exactly the two leaks of our own below and nothing else. check_leak_report.sh reads the report. Meanwhile
// a thread waits with the thread-local block of a library opened at run time placed 16 bytes into a page,
// where the leak checker's runtime, left to its own default, misreads the block's bounds and crashes at exit.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "stage/engine.h"
#include "stage/node.h"
#include "thread_local_library.h"
#include "view/create_view.h"

namespace {

// A plain allocation whose pointer is dropped.
__attribute__((noinline)) void leak_a_block_on_purpose() {
    volatile char* block = new char[4242];
    block[0] = 1;
    block = nullptr;
}

// An engine node retained once more than it is ever released, like a forgotten release in the engine: it
// outlives the autorelease pool and leaks.
__attribute__((noinline)) void leak_a_node_on_purpose() {
    stage::Node::create()->retain();
}

// The blocks taken to move the heap on: reachable from here, so not leaks.
void* spacers[1 << 14];
size_t spacerCount = 0;

// On a new thread, takes blocks of the slot's size until the next one of that size begins 16 bytes into a
// page, then uses the library's slot, whose block glibc allocates right then; true when it landed there.
// That thread then keeps a block that only its slot points to and waits until the process exits.
bool placeThreadLocalBlockAtPageOffset16(ThreadLocalSlotFunction slotOf) {
    constexpr uintptr_t kPage = 4096;
    constexpr uintptr_t kChunk = 48;        // the allocator's size class for the slot's 24 bytes
    constexpr uintptr_t kBeforeBlock = 16;  // the allocator's header before each block
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::promise<bool> landed;
        std::future<bool> answer = landed.get_future();
        std::thread thread([landed = std::move(landed), slotOf]() mutable {
            for (int i = 0; i < 1024 && spacerCount < std::size(spacers); ++i) {
                void* spacer = std::malloc(sizeof(ThreadSlot));
                spacers[spacerCount++] = spacer;
                if (reinterpret_cast<uintptr_t>(spacer) % kPage == kPage - kChunk + kBeforeBlock)
                    break;
            }
            ThreadSlot* slot = slotOf();
            const bool there = reinterpret_cast<uintptr_t>(slot) % kPage == kBeforeBlock;
            if (there)
                slot->held = std::malloc(100);
            landed.set_value(there);
            while (there) pause();
        });
        if (answer.get()) {
            thread.detach();
            return true;
        }
        thread.join();
    }
    return false;
}

}  // namespace

int main() {
    void* library = dlopen(FAMILY_THREAD_LOCAL_LIBRARY, RTLD_NOW);
    auto slotOf =
        library ? reinterpret_cast<ThreadLocalSlotFunction>(dlsym(library, "thread_local_slot")) : nullptr;
    if (!slotOf || !placeThreadLocalBlockAtPageOffset16(slotOf)) {
        std::cerr << "deliberate_leak: no thread-local block of " << FAMILY_THREAD_LOCAL_LIBRARY
                  << " could be placed 16 bytes into a page\n";
        return 2;
    }

    std::ostringstream sample;
    std::streambuf* standard_output = std::cout.rdbuf(sample.rdbuf());
    {
        stage::EngineDesc desc;
        desc.view.backend = stage::ViewBackend::Headless;
        desc.resourceRoot = FAMILY_SOURCE_DIR;
        desc.makeView = [](const stage::ViewDesc& d) { return stage::createView(d); };
        stage::Engine engine(desc);
        FamilyApp app;
        if (!engine.launch(app)) {
            std::cout.rdbuf(standard_output);
            std::cerr << "deliberate_leak: the home screen did not launch on headless EGL\n";
            return 2;
        }
        engine.step(2);
        notify_stage_sceneJSONChanged("FamilyScene", sample.str());
        leak_a_node_on_purpose();  // the frames drain the autorelease pool, which drops its reference
        engine.advance(1.0);
    }
    std::cout.rdbuf(standard_output);
    leak_a_block_on_purpose();
    return 0;
}
