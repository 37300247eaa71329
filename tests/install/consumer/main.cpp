// A program built against the installed package: launches the home screen on the null view and checks that
// the home scene runs.
#include <cstdio>

#include "app/family_app.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/log.h"
#include "stage/scene.h"
#include "view/create_view.h"

int main() {
    stage::setLogSink([](const std::string&) {});
    stage::EngineDesc desc;
    desc.makeView = [](const stage::ViewDesc& view) { return stage::createView(view); };
    stage::Engine engine(desc);
    FamilyApp app;
    if (!engine.launch(app)) {
        std::fprintf(stderr, "consumer: the home screen did not launch\n");
        return 1;
    }
    engine.step(2);
    stage::Scene* scene = engine.director().getRunningScene();
    if (!scene || scene->getName() != "FamilyScene") {
        std::fprintf(stderr, "consumer: the home scene is not running\n");
        return 1;
    }
    std::printf("consumer: %s runs after %llu frames\n", scene->getName().c_str(),
                static_cast<unsigned long long>(engine.frameCount()));
    return 0;
}
