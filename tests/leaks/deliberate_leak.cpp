// Leaks on purpose, after running the real home screen on headless EGL with the sample document (GL driver,
// Pango, fontconfig all in use): the leak checker, with the suite's options and suppressions, must report
// exactly the two leaks of our own below and nothing else. check_leak_report.sh reads the report.
#include <iostream>
#include <sstream>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "stage/engine.h"
#include "stage/node.h"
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

}  // namespace

int main() {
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
