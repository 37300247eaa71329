// What family-preview draws into the engine's frame, after the scene, through the director's overlay hook:
// the host's own view for the opened circle while the host has hidden the engine's view (as a phone shows
// it), and, when switched on, the overlays: every circle's hit rectangle (where a touch counts as on the
// circle), its seat (the centre it floats around), the frame-time graph and the statistics.
#pragma once

#include <array>
#include <string>

#include "host_side.h"
#include "stage/ref.h"
#include "stage/renderer.h"
#include "stage/types.h"

namespace preview_tool {

class PreviewOverlay {
  public:
    explicit PreviewOverlay(const host_side::HostSide& host) : host_(host) {}

    void setShown(bool on) { shown_ = on; }
    bool shown() const { return shown_; }

    // One frame's times in seconds, for the graph: from the previous frame's start, and the CPU time of its
    // update and render.
    void addFrameTime(double interval, double cpu);

    // Draws into the frame being rendered; visible is the design rectangle that fills the frame.
    void draw(stage::Renderer& renderer, const stage::Rect& visible, float fps, int drawCalls);

    // Drops the host view's texture (before the renderer goes).
    void releaseTextures() { panel_ = nullptr; }

  private:
    void drawHostView(stage::Renderer& renderer, const stage::Rect& visible);
    void drawCircles(stage::Renderer& renderer, const stage::Rect& visible);
    void drawFrameGraph(stage::Renderer& renderer, const stage::Rect& visible);

    static constexpr size_t kSamples = 120;
    const host_side::HostSide& host_;
    bool shown_ = false;
    std::array<float, kSamples> intervals_{};  // milliseconds, a ring
    std::array<float, kSamples> cpu_{};
    size_t next_ = 0;
    size_t count_ = 0;
    stage::RefPtr<stage::Texture> panel_;
    std::string panelKey_;
};

}  // namespace preview_tool
