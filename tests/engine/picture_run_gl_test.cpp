// The run of pictures that leaves out what later opaque pictures cover, on the real GL renderer headless
// under EGL at the phone's two large frames: many overlapping pictures (an opaque disc in a soft translucent
// ring, as a circle and its shadow are) at fractions of a pixel, some partly off the frame, one drawn scaled,
// give the frame that drawing every one of them whole gives, to a level of rounding, while whole pictures and
// parts of others are left out; inside a clip nothing is left out. Opaque rows that claim part of the soft
// ring must show in the frame: the comparison would catch a run that leaves out too much. Pictures drawn
// only within their outlines give the frame of their whole rectangles to a level of rounding, and an
// outline a texel too tight shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "gl_test_support.h"
#include "nearby_frames.h"
#include "nodes/picture_outline.h"
#include "nodes/picture_run.h"

namespace stage {
namespace {

constexpr int kSize = 241;      // pixels of a picture, square
constexpr float kDisc = 100.f;  // the opaque disc's radius; the ring fades out to kSize / 2

// An opaque disc of `colour` in a soft ring of translucent grey, premultiplied; its opaque rows and its
// outline. lie: rows that claim this many pixels of the ring beyond the disc on each side.
struct Picture {
    RefPtr<Texture> texture;
    std::vector<int32_t> opaque;
    std::vector<int32_t> covering;
    std::vector<Vec2> outline;
};

Picture makePicture(Renderer& renderer, Color4B colour, int lie) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
    Picture picture;
    picture.opaque.assign(static_cast<size_t>(kSize) * 2, 0);
    const float centre = 0.5f * static_cast<float>(kSize);
    const float outer = centre - 1.f;
    for (int y = 0; y < kSize; ++y) {
        int first = kSize;
        int last = -1;
        for (int x = 0; x < kSize; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre);
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
            if (d <= kDisc) {
                p[0] = colour.r;
                p[1] = colour.g;
                p[2] = colour.b;
                p[3] = 255;
                first = std::min(first, x);
                last = std::max(last, x);
            } else if (d < outer) {
                const auto a = static_cast<uint8_t>(160.f * (outer - d) / (outer - kDisc));
                p[0] = p[1] = p[2] = static_cast<uint8_t>(a / 3);
                p[3] = a;
            }
        }
        if (last >= first) {
            picture.opaque[static_cast<size_t>(y) * 2] = std::max(0, first - lie);
            picture.opaque[static_cast<size_t>(y) * 2 + 1] = std::min(kSize, last + 1 + lie);
        }
    }
    picture.covering = PictureRun::coveringRows(picture.opaque);
    picture.texture = renderer.createTexture(kSize, kSize, pixels.data());
    // The outline takes rows top first, as they are read back; these are bottom first, as uploaded.
    std::vector<uint8_t> topFirst(pixels.size());
    const size_t row = static_cast<size_t>(kSize) * 4;
    for (int y = 0; y < kSize; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(y) * row, row,
                    topFirst.data() + static_cast<size_t>(kSize - 1 - y) * row);
    picture.outline = pictureOutline(topFirst, kSize, kSize);
    return picture;
}

struct Placed {
    const Picture* picture;
    Rect at;  // world units == frame pixels
};

// Pictures about 70 pixels apart on a jittered grid over the frame and past its edges, at fractions of a
// pixel; the 7th drawn at 0.85 of its size.
std::vector<Placed> place(const std::vector<Picture>& kinds, int width, int height) {
    std::vector<Placed> placed;
    const int columns = (width + 100) / 70;
    const int rows = (height + 100) / 70;
    for (int i = 0; i < columns * rows; ++i) {
        const float x = (static_cast<float>(i % columns) + 0.5f) * static_cast<float>(width + 100) / columns -
                        50.f + static_cast<float>((i * 37) % 23) - 11.f + 0.37f;
        const float y = (static_cast<float>(i / columns) + 0.5f) * static_cast<float>(height + 100) / rows -
                        50.f + static_cast<float>((i * 53) % 23) - 11.f + 0.71f * static_cast<float>(i % 3);
        const float size = (i == 7 ? 0.85f : 1.f) * kSize;
        placed.push_back({&kinds[static_cast<size_t>(i) % kinds.size()],
                          Rect(x - 0.5f * size, y - 0.5f * size, size, size)});
    }
    return placed;
}

struct FrameSize {
    int width, height;
};

void PrintTo(const FrameSize& f, std::ostream* out) {
    *out << f.width << " x " << f.height;
}

class PictureRunGl : public ::testing::TestWithParam<FrameSize> {
  protected:
    void SetUp() override {
        view_ = gltest::makeHeadlessView(GetParam().width, GetParam().height);
        ASSERT_NE(view_, nullptr);
        visible_ =
            Rect(0.f, 0.f, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
    }
    Renderer& renderer() { return view_->renderer(); }

    std::vector<Picture> kinds(int lie) {
        const Color4B colours[] = {{200, 60, 40, 255}, {40, 120, 210, 255}, {250, 200, 30, 255}};
        std::vector<Picture> made;
        for (const Color4B& c : colours) made.push_back(makePicture(renderer(), c, lie));
        return made;
    }

    // The pictures drawn whole, in order (clipped: inside a clip that lets everything through), each its
    // whole rectangle or only within `outline` of it (the picture's own when given none).
    gltest::Frame whole(const std::vector<Placed>& placed, bool clipped, bool outlined = false,
                        const std::vector<Vec2>* outline = nullptr) {
        renderer().beginFrame(visible_, Color4F(1.f, 1.f, 1.f, 1.f));
        if (clipped)
            openClip(renderer());
        for (const Placed& p : placed)
            PictureRun::drawWhole(renderer(), *p.picture->texture, p.at.minX(), p.at.minY(), p.at.maxX(),
                                  p.at.maxY(),
                                  !outlined ? nullptr : outline ? outline : &p.picture->outline);
        if (clipped)
            renderer().popClip();
        renderer().endFrame();
        return gltest::readFrame(renderer());
    }

    // The same through a run; hidden: the pictures it left out whole.
    gltest::Frame throughRun(const std::vector<Placed>& placed, bool clipped, int& hidden) {
        renderer().beginFrame(visible_, Color4F(1.f, 1.f, 1.f, 1.f));
        PictureRun run;
        run.begin(renderer(), visible_);
        if (clipped)
            openClip(run);
        for (const Placed& p : placed)
            run.add(*p.picture->texture, &p.picture->covering, p.at.minX(), p.at.minY(), p.at.maxX(),
                    p.at.maxY());
        if (clipped)
            run.popClip();
        run.finish();
        hidden = run.hidden();
        renderer().endFrame();
        return gltest::readFrame(renderer());
    }

    void openClip(Renderer& into) {
        into.pushClip(0.f, false);
        std::vector<Vertex> cover;
        gltest::addQuad(cover, visible_, Color4B{255, 255, 255, 255}, Color4B{255, 255, 255, 255},
                        Color4B{255, 255, 255, 255}, Color4B{255, 255, 255, 255});
        into.drawTriangles(cover.data(), cover.size(), nullptr);
        into.beginClipContent();
    }

    std::unique_ptr<View> view_;
    Rect visible_;
};

TEST_P(PictureRunGl, LeavesOutWhatLaterOpaquePicturesCoverAndGivesTheSameFrame) {
    const std::vector<Picture> pictures = kinds(0);
    const std::vector<Placed> placed = place(pictures, GetParam().width, GetParam().height);
    const gltest::Frame reference = whole(placed, false);
    int hidden = 0;
    const gltest::Frame run = throughRun(placed, false, hidden);
    ASSERT_EQ(run.rgba.size(), reference.rgba.size());
    EXPECT_GT(hidden, 0) << "pictures under others left out whole";
    // Parts of pictures are cut along cells, whose texture coordinates round a little differently.
    EXPECT_EQ(family::testing::pixelsOff(run.rgba, reference.rgba, 1), 0u);
}

TEST_P(PictureRunGl, InsideAClipEveryPictureIsDrawnWhole) {
    const std::vector<Picture> pictures = kinds(0);
    const std::vector<Placed> placed = place(pictures, GetParam().width, GetParam().height);
    const gltest::Frame reference = whole(placed, true);
    int hidden = -1;
    const gltest::Frame run = throughRun(placed, true, hidden);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(family::testing::pixelsOff(run.rgba, reference.rgba, 0), 0u);
}

TEST_P(PictureRunGl, OpaqueRowsThatClaimTheSoftEdgeShowInTheFrame) {
    const std::vector<Picture> truthful = kinds(0);
    const std::vector<Picture> lying = kinds(12);
    const gltest::Frame reference = whole(place(truthful, GetParam().width, GetParam().height), false);
    int hidden = 0;
    const gltest::Frame run = throughRun(place(lying, GetParam().width, GetParam().height), false, hidden);
    EXPECT_GT(family::testing::pixelsOff(run.rgba, reference.rgba, 1), 1000u)
        << "what shows through the ring was left out";
}

TEST_P(PictureRunGl, PicturesDrawnWithinTheirOutlinesGiveTheSameFrame) {
    const std::vector<Picture> pictures = kinds(0);
    ASSERT_FALSE(pictures.front().outline.empty());
    const std::vector<Placed> placed = place(pictures, GetParam().width, GetParam().height);
    const gltest::Frame reference = whole(placed, false);
    // Other triangles interpolate texture coordinates that round a little differently.
    EXPECT_EQ(family::testing::pixelsOff(whole(placed, false, true).rgba, reference.rgba, 1), 0u);
    EXPECT_EQ(family::testing::pixelsOff(whole(placed, true, true).rgba, whole(placed, true).rgba, 1), 0u)
        << "inside a clip";
    // Drawn a texel inside its outline, the soft ring's rim is cut off.
    std::vector<Vec2> tight = pictures.front().outline;
    const float centre = 0.5f * static_cast<float>(kSize);
    for (Vec2& corner : tight) {
        const Vec2 out = corner - Vec2(centre, centre);
        const float length = std::hypot(out.x, out.y);
        corner = corner - out * (1.5f / length);
    }
    EXPECT_GT(family::testing::pixelsOff(whole(placed, false, true, &tight).rgba, reference.rgba, 1), 100u);
}

INSTANTIATE_TEST_SUITE_P(Frames, PictureRunGl, ::testing::Values(FrameSize{750, 1334}, FrameSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<FrameSize>& param) {
                             return std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

}  // namespace
}  // namespace stage
