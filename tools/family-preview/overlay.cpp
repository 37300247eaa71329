/*
 * Draws the preview's extras over a rendered frame as coloured triangles in design coordinates.
 * Each frame, draw() first paints the host's view if the engine's view is hidden, then, when
 * switched on, the circle marks, the time graph and the statistics, so later layers lie over
 * earlier ones. addFrameTime() fills a ring of samples that the graph reads back. The host view's
 * texture is kept between frames and made again only when its size or content changes.
 */
#include "overlay.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "circle/circle.h"
#include "circle/touch_handlers.h"
#include "gl/stats_overlay.h"
#include "host_panel.h"
#include "phone_screen.h"
#include "stage/director.h"
#include "stage/scene.h"

namespace preview_tool {
namespace {

// Premultiplied colours of the overlays.
constexpr stage::Color4B kHitRect{0, 200, 0, 255};
constexpr stage::Color4B kSeat{220, 0, 200, 255};
// Black has zero colour at any alpha, so only the alpha of 140, about 55%, matters here.
constexpr stage::Color4B kGraphGround{0, 0, 0, 140};
constexpr stage::Color4B kInBudget{60, 200, 60, 255};
constexpr stage::Color4B kOverBudget{230, 60, 40, 255};
constexpr stage::Color4B kCpu{80, 140, 255, 255};
constexpr stage::Color4B kBudgetLine{255, 255, 255, 200};

// Appends two triangles that share the diagonal from corner 0 to corner 2. The texture coordinates
// stay zero because flush() draws without a texture.
void quad(std::vector<stage::Vertex>& out, float x0, float y0, float x1, float y1, stage::Color4B c) {
    const stage::Vertex corners[4] = {{x0, y0, 0.f, 0.f, c.r, c.g, c.b, c.a},
                                      {x1, y0, 0.f, 0.f, c.r, c.g, c.b, c.a},
                                      {x1, y1, 0.f, 0.f, c.r, c.g, c.b, c.a},
                                      {x0, y1, 0.f, 0.f, c.r, c.g, c.b, c.a}};
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(corners[i]);
}

// The outline of a rectangle, `t` thick, drawn inside it.
void outline(std::vector<stage::Vertex>& out, const stage::Rect& r, float t, stage::Color4B c) {
    // The four strips overlap at the corners, which a translucent colour would show as darker
    // squares; the colour used for hit rectangles is opaque.
    quad(out, r.minX(), r.minY(), r.maxX(), r.minY() + t, c);
    quad(out, r.minX(), r.maxY() - t, r.maxX(), r.maxY(), c);
    quad(out, r.minX(), r.minY(), r.minX() + t, r.maxY(), c);
    quad(out, r.maxX() - t, r.minY(), r.maxX(), r.maxY(), c);
}

void flush(stage::Renderer& renderer, const std::vector<stage::Vertex>& vertices) {
    if (!vertices.empty())
        renderer.drawTriangles(vertices.data(), vertices.size(), nullptr);
}

}  // namespace

// Overwrites the oldest sample once the ring is full. next_ is the slot to write next, and count_
// stops growing at kSamples.
void PreviewOverlay::addFrameTime(double interval, double cpu) {
    intervals_[next_] = static_cast<float>(interval * 1e3);
    cpu_[next_] = static_cast<float>(cpu * 1e3);
    next_ = (next_ + 1) % kSamples;
    count_ = std::min(count_ + 1, kSamples);
}

void PreviewOverlay::draw(stage::Renderer& renderer, const stage::Rect& visible, float fps, int drawCalls) {
    // Not tied to shown_: the host's view appears even with the overlays switched off.
    if (!host_.engineViewVisible())
        drawHostView(renderer, visible);
    if (!shown_)
        return;
    drawCircles(renderer, visible);
    drawFrameGraph(renderer, visible);
    stage::drawStatsOverlay(renderer, visible, fps, drawCalls);
}

// The host's view fills the frame, as the phone shows it once the engine's view is hidden.
void PreviewOverlay::drawHostView(stage::Renderer& renderer, const stage::Rect& visible) {
    const stage::Size frame = stage::Director::getInstance()->getFrameSize();
    // Keeps the panel at least one pixel in each direction when the frame size is zero.
    const int width = std::max(1, static_cast<int>(frame.width));
    const int height = std::max(1, static_cast<int>(frame.height));
    const auto& view = host_.insertedView();
    const std::string id = view ? view->id : "";
    const std::string url = view ? view->url : "";
    // The zero characters separate the fields, so id "ab" with url "c" and id "a" with url "bc"
    // give different keys. std::string compares the whole length, past embedded zeros.
    std::string key = std::to_string(width) + "x" + std::to_string(height) + '\0' + id + '\0' + url;
    // Drawing the page and creating a texture happens only on a changed key or after
    // releaseTextures(). If creation yields no texture, the next frame tries again although the
    // key is stored.
    if (!panel_ || key != panelKey_) {
        const stage::Image page = host_side::drawHostPanel(width, height, id, url);
        panel_ = renderer.createTexture(page.width, page.height, page.pixels.data(), true);
        panelKey_ = std::move(key);
    }
    if (!panel_)
        return;
    const float x0 = visible.minX(), y0 = visible.minY(), x1 = visible.maxX(), y1 = visible.maxY();
    // The v coordinate runs against y: v is 0 on the top edge of the visible area and 1 on the
    // bottom edge.
    const stage::Vertex v[6] = {
        {x0, y0, 0.f, 1.f, 255, 255, 255, 255}, {x1, y0, 1.f, 1.f, 255, 255, 255, 255},
        {x1, y1, 1.f, 0.f, 255, 255, 255, 255}, {x0, y0, 0.f, 1.f, 255, 255, 255, 255},
        {x1, y1, 1.f, 0.f, 255, 255, 255, 255}, {x0, y1, 0.f, 0.f, 255, 255, 255, 255},
    };
    renderer.drawTriangles(v, 6, panel_.get());
}

// Hit rectangles and seats of the home scene's circles, while the home scene is the one shown.
void PreviewOverlay::drawCircles(stage::Renderer& renderer, const stage::Rect& visible) {
    stage::Director& director = *stage::Director::getInstance();
    if (!host_.engineViewVisible() || director.getRunningScene() != director.getSceneAt(0))
        return;
    // Line thickness grows with the design height but never falls below 1: a height of 900 gives
    // 2, and 300 gives 1.
    const float t = std::max(visible.size.height / 450.f, 1.f);
    std::vector<stage::Vertex> vertices;
    for (family::Circle* circle : host_side::homeCircles(director)) {
        // The hit rectangle and the seat are both in the parent's space, so each circle listed
        // here must have a parent.
        const stage::Node* parent = circle->getParent();
        const stage::Rect hit = family::hit_rect(*circle);
        stage::Vec2 a = parent->convertToWorldSpace(hit.origin);
        stage::Vec2 b = parent->convertToWorldSpace(stage::Vec2(hit.maxX(), hit.maxY()));
        // Sorts the two converted corners, so a parent that flips an axis still gives a positive
        // size. Corners (30, 10) and (10, 50) become origin (10, 10) and size 20 by 40.
        const stage::Rect world(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                std::abs(b.y - a.y));
        outline(vertices, world, t, kHitRect);

        const stage::Vec2 seat = parent->convertToWorldSpace(circle->seat_position);
        // The seat is marked by a cross reaching 6t each way from its centre: with t at 2 it spans
        // 24 units, with strokes 2 thick.
        const float arm = 6.f * t;
        quad(vertices, seat.x - arm, seat.y - t / 2, seat.x + arm, seat.y + t / 2, kSeat);
        quad(vertices, seat.x - t / 2, seat.y - arm, seat.x + t / 2, seat.y + arm, kSeat);
    }
    // All circles go out in one draw call, or none when the list is empty.
    flush(renderer, vertices);
}

// The last frames' times, newest on the right: a bar per frame for the time since the one before (green up to
// one and a half frame intervals, red beyond) with its CPU time as a thin blue bar in it, and a line at
// 1/60 s.
void PreviewOverlay::drawFrameGraph(stage::Renderer& renderer, const stage::Rect& visible) {
    const float w = visible.size.width * 0.45f;
    const float h = visible.size.height * 0.08f;
    // Sits in the lower right corner, inset by 2% of the visible width and height.
    const float x0 = visible.maxX() - w - visible.size.width * 0.02f;
    const float y0 = visible.minY() + visible.size.height * 0.02f;
    constexpr float kFullScale = 50.f;  // milliseconds at the top of the graph
    constexpr float kBudget = 1000.f / 60.f;
    std::vector<stage::Vertex> vertices;
    quad(vertices, x0, y0, x0 + w, y0 + h, kGraphGround);
    const float bar = w / static_cast<float>(kSamples);
    for (size_t i = 0; i < count_; ++i) {
        // Walks from the oldest sample to the newest. Adding kSamples before subtracting keeps the
        // unsigned sum from wrapping below zero. With a full ring and next_ at 5, i = 0 reads slot
        // 5, the oldest.
        const size_t sample = (next_ + kSamples - count_ + i) % kSamples;
        // A ring that is not yet full leaves the left side empty: with 3 samples the bars take
        // places 117 to 119.
        const float x = x0 + static_cast<float>(kSamples - count_ + i) * bar;
        // Heights are clipped at 50 ms, so a 200 ms frame just fills the graph, while 25 ms
        // reaches half of it.
        const float total = std::min(intervals_[sample], kFullScale) / kFullScale * h;
        const float cpu = std::min(cpu_[sample], kFullScale) / kFullScale * h;
        // The colour is chosen from the unclipped time, with the change at 25 ms. Using 0.8 of the
        // bar's width leaves a gap between neighbours.
        quad(vertices, x, y0, x + bar * 0.8f, y0 + total,
             intervals_[sample] > kBudget * 1.5f ? kOverBudget : kInBudget);
        quad(vertices, x + bar * 0.25f, y0, x + bar * 0.55f, y0 + cpu, kCpu);
    }
    // 16.7 ms of 50 puts the line a third of the way up. It is added last so that it lies over the
    // bars.
    const float line = y0 + kBudget / kFullScale * h;
    quad(vertices, x0, line, x0 + w, line + std::max(visible.size.height / 900.f, 1.f), kBudgetLine);
    flush(renderer, vertices);
}

}  // namespace preview_tool
