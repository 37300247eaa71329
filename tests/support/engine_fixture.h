// Test support for engine users: a capturing log sink, a renderer that records what the nodes draw, and a
// fixture that runs a real Engine on the virtual clock with a tiny application (750 × 1334 design size,
// no-border, 60 frames per second) whose launch runs one empty scene. The view is the null view, or with
// `recording = true` a view whose renderer records every call. After SetUp the scene is running (one frame
// was stepped).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stage/application.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/log.h"
#include "stage/renderer.h"
#include "stage/scene.h"
#include "stage/view.h"

namespace stage::testing {

// Captures every log line while it lives (thread-safe); restores the previous sink afterwards.
class LogCapture {
  public:
    LogCapture() {
        previous_ = setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { setLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Lines that contain the text.
    size_t count(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }
    bool contains(const std::string& text) const { return count(text) > 0; }
    // The first line containing the text, or "" when there is none.
    std::string find(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& line : lines_) {
            if (line.find(text) != std::string::npos)
                return line;
        }
        return "";
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    LogSink previous_;
};

// A renderer that keeps every call of the last frame (and the running counters of NullRenderer's kind).
class RecordingRenderer final : public Renderer {
  public:
    enum class Op { Triangles, PushClip, BeginClipContent, PopClip };
    struct Call {
        Op op;
        std::vector<Vertex> vertices;  // Triangles
        const Texture* texture = nullptr;
        float alphaThreshold = 0.f;  // PushClip
        bool inverted = false;
    };

    RefPtr<Texture> createTexture(int width, int height, const uint8_t*, bool premultiplied,
                                  PixelSource) override {
        RefPtr<Texture> texture(new SizedTexture(width, height, premultiplied));
        texture->release();
        ++texturesMade;
        return texture;
    }
    void beginFrame(const Rect& v, Color4F c) override {
        calls.clear();
        visible = v;
        clear = c;
        ++frames;
    }
    void drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) override {
        calls.push_back({Op::Triangles, std::vector<Vertex>(vertices, vertices + count), texture});
    }
    void pushClip(float alphaThreshold, bool inverted) override {
        calls.push_back({Op::PushClip, {}, nullptr, alphaThreshold, inverted});
    }
    void beginClipContent() override { calls.push_back({Op::BeginClipContent, {}, nullptr}); }
    void popClip() override { calls.push_back({Op::PopClip, {}, nullptr}); }
    void endFrame() override {}
    RenderStats stats() const override { return {}; }
    bool readFrame(std::vector<uint8_t>&, int&, int&) override { return false; }

    // The triangle calls of the last frame.
    std::vector<const Call*> triangleCalls() const {
        std::vector<const Call*> out;
        for (const Call& c : calls) {
            if (c.op == Op::Triangles)
                out.push_back(&c);
        }
        return out;
    }

    std::vector<Call> calls;
    Rect visible;
    Color4F clear;
    int frames = 0;
    int texturesMade = 0;

  private:
    class SizedTexture final : public Texture {
      public:
        SizedTexture(int w, int h, bool p) : Texture(w, h, p) {}
    };
};

// A view of the given frame size whose renderer records.
class RecordingView final : public View {
  public:
    explicit RecordingView(Size frame) : View(frame) {}
    Renderer& renderer() override { return recorder; }
    RecordingRenderer recorder;
};

// An application whose launch sets the usual geometry and runs what makeScene returns (an empty scene by
// default).
class TestApplication : public Application {
  public:
    std::function<Scene*()> makeScene = [] { return Scene::create(); };

    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(750.f, 1334.f, ResolutionPolicy::NoBorder);
        director->setAnimationInterval(1.0 / 60.0);
        director->runWithScene(makeScene());
        return true;
    }
    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }
};

// Names parameterised cases after their `what` field (characters other than letters and digits become '_').
struct NameFromWhat {
    template <typename P>
    std::string operator()(const ::testing::TestParamInfo<P>& param) const {
        std::string name = param.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    }
};

class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        EngineDesc desc;
        desc.view.frame = frameSize;
        if (recording) {
            desc.makeView = [this](const ViewDesc& d) {
                auto view = std::make_unique<RecordingView>(d.frame);
                recorder = &view->recorder;
                return std::unique_ptr<View>(std::move(view));
            };
        }
        engine = std::make_unique<Engine>(std::move(desc));
        ASSERT_TRUE(engine->launch(app));
        engine->step(1);
        ASSERT_NE(scene(), nullptr);
    }
    void TearDown() override { engine.reset(); }

  public:
    // Public, so that tables of cases can reach them.
    Director& director() { return *Director::getInstance(); }
    Scene* scene() { return director().getRunningScene(); }

    // Set before SetUp runs (in a derived fixture's constructor).
    Size frameSize{750.f, 1334.f};
    bool recording = false;

    LogCapture logs;
    RecordingRenderer* recorder = nullptr;  // with recording: the view's renderer
    TestApplication app;
    std::unique_ptr<Engine> engine;
};

}  // namespace stage::testing
