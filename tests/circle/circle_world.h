// A stand-in for the home scene, for circle tests: a real Engine (null view, or headless EGL) on the virtual
// clock whose application runs one scene with one layer; the layer pumps a scene hub once per frame, as the
// home scene does. Circles are built from real JSON text the way the document loader builds them (create, add
// to the layer, import_ptree, born). Touches are given in design points. Every log line is captured.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "circle/circle.h"
#include "document/lookup.h"
#include "document/reader.h"
#include "engine_fixture.h"
#include "signals/local.h"
#include "stage/application.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/files.h"
#include "stage/layers.h"
#include "stage/scene.h"
#include "view/create_view.h"

namespace family::testing {

// One value seen on a hub subject: the frame it arrived in, the node it carried (not counted) and that node's
// scale at that moment.
struct Emission {
    uint64_t frame = 0;
    stage::Node* node = nullptr;
    float scale = 0.f;
};
using Emissions = std::vector<Emission>;

// How a test world is made.
struct WorldDesc {
    stage::Size window{750.f, 1334.f};  // design size; the frame has the same size
    bool gl = false;                    // headless EGL instead of the null view
    std::vector<std::string> search_paths;
    unsigned int seed = 1;             // srand after launch, so fly-ins and idle moves repeat
    float content_scale_factor = 1.f;  // set at launch, as the app sets the factor of its content-scale tier
};

class CircleWorld {
  public:
    using Desc = WorldDesc;

    explicit CircleWorld(Desc desc = Desc()) : desc_(std::move(desc)), app_(*this) {
        stage::EngineDesc engine_desc;
        engine_desc.view.frame = desc_.window;
        if (desc_.gl) {
            engine_desc.view.backend = stage::ViewBackend::Headless;
            engine_desc.makeView = [](const stage::ViewDesc& view) { return stage::createView(view); };
        }
        engine = std::make_unique<stage::Engine>(std::move(engine_desc));
        launched = engine->launch(app_);
        if (launched) {
            engine->step(1);  // the scene runs from here on
        }
        srand(desc_.seed);
    }

    // The hub goes first (as the home scene drops its closures before its children), then the engine.
    ~CircleWorld() {
        hub.reset();
        engine.reset();
    }

    CircleWorld(const CircleWorld&) = delete;
    CircleWorld& operator=(const CircleWorld&) = delete;

    // Builds the circles of a home document like the document loader: the canvas from the root, one circle
    // per "circle" member of "circles", each created, added to the layer, filled and born. Throws what the
    // reader and import_ptree throw.
    std::vector<Circle*> load(const std::string& json) {
        const auto root = document::parse(json);
        const stage::Size canvas(document::get_float(root, "canvas.size.width", 0.f),
                                 document::get_float(root, "canvas.size.height", 0.f));
        std::vector<Circle*> circles;
        for (const auto& record : document::records(root.get_child("circles"), "circle")) {
            Circle* circle = Circle::create();
            layer->addChild(circle);
            circle->import_ptree(record, canvas);
            circle->born(hub, canvas);
            circles.push_back(circle);
        }
        return circles;
    }

    // One circle from the text of its record, on a canvas of the window's size (so canvas and scene
    // coordinates differ only in the direction of y).
    Circle* add(const std::string& record_json) {
        const std::string json = "{\"canvas\": {\"size\": {\"width\": " + std::to_string(desc_.window.width) +
                                 ", \"height\": " + std::to_string(desc_.window.height) +
                                 "}}, \"circles\": {\"circle\": " + record_json + "}}";
        std::vector<Circle*> circles = load(json);
        return circles.empty() ? nullptr : circles.front();
    }

    // Frames on the virtual clock (1/60 s each).
    void frames(int count) { engine->step(count); }
    void seconds(double duration) { engine->advance(duration); }
    uint64_t frame() const { return engine->frameCount(); }

    // One touch at a design point.
    void touch(stage::TouchPhase phase, stage::Vec2 point, int id = 0) {
        const stage::View* view = engine->view();
        const stage::Vec2 origin = view->getVisibleOrigin();
        const float scale = view->getScale();
        engine->touch(phase, id,
                      stage::Vec2((point.x - origin.x) * scale,
                                  view->getFrameSize().height - (point.y - origin.y) * scale));
    }

    // Records every value of a hub subject of node pointers from now on.
    template <typename Subject>
    std::shared_ptr<Emissions> watch(Subject& subject) {
        auto seen = std::make_shared<Emissions>();
        stage::Director* director = stage::Director::getInstance();
        subject.get_observable().subscribe(
            [seen, director](const NodePtr& node) {
                seen->push_back({director->getTotalFrames(), node.get(), node ? node->getScaleX() : 0.f});
            },
            [](std::exception_ptr) {});
        return seen;
    }

    // The pixel (RGBA) of the last frame at a design point; GL worlds only.
    std::array<uint8_t, 4> pixel(stage::Vec2 point) {
        std::vector<uint8_t> rgba;
        int width = 0;
        int height = 0;
        std::array<uint8_t, 4> out{};
        if (!engine->readFrame(rgba, width, height)) {
            ADD_FAILURE() << "no frame to read";
            return out;
        }
        const stage::View* view = engine->view();
        const stage::Vec2 origin = view->getVisibleOrigin();
        const float scale = view->getScale();
        const int x = static_cast<int>((point.x - origin.x) * scale);
        const int y = static_cast<int>(static_cast<float>(height) - (point.y - origin.y) * scale);
        if (x < 0 || y < 0 || x >= width || y >= height) {
            ADD_FAILURE() << "point outside the frame";
            return out;
        }
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        for (size_t i = 0; i < 4; ++i) {
            out[i] = rgba[at + i];
        }
        return out;
    }

    stage::testing::LogCapture logs;
    std::unique_ptr<stage::Engine> engine;
    bool launched = false;
    stage::Node* layer = nullptr;  // owned by the scene
    std::shared_ptr<Local> hub;

  private:
    class App : public stage::Application {
      public:
        explicit App(CircleWorld& world) : world_(world) {}

        bool applicationDidFinishLaunching() override {
            stage::Director* director = stage::Director::getInstance();
            const stage::Size window = world_.desc_.window;
            director->getOpenGLView()->setDesignResolutionSize(window.width, window.height,
                                                               stage::ResolutionPolicy::NoBorder);
            director->setAnimationInterval(1.0 / 60.0);
            director->setContentScaleFactor(world_.desc_.content_scale_factor);
            stage::FileUtils::getInstance()->setSearchPaths(world_.desc_.search_paths);
            stage::Scene* scene = stage::Scene::create();
            scene->setName("FamilyScene");
            stage::ColorLayer* layer = stage::ColorLayer::create(stage::Color4B{255, 255, 255, 255});
            layer->setName("FamilyScene");
            scene->addChild(layer);
            world_.layer = layer;
            world_.hub = std::make_shared<Local>();
            Local* hub = world_.hub.get();
            layer->schedule([hub](float) { hub->run_loop.dispatch(); }, 0.f, "frame_pump");
            director->runWithScene(scene);
            return true;
        }

      private:
        CircleWorld& world_;
    };

    Desc desc_;
    App app_;
};

}  // namespace family::testing
