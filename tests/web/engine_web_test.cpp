// The engine's web backends in a real browser (web build only): text through the browser's canvas, pictures
// through stb_image, rand() with glibc's sequence, the web view's WebGL drawing, clipping and read-back, and
// its pointer events as touches, and a lost WebGL context. The page engine_web_test.html calls
// engine_web_test_run(), takes the WebGL context away, then calls engine_web_test_finish(), which returns
// every check as JSON; playground_test.py --case engine runs the page and fails on any failed check.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "stage/director.h"
#include "stage/image.h"
#include "stage/log.h"
#include "stage/renderer.h"
#include "stage/text.h"
#include "view/create_view.h"

namespace {

// Runs a list of independent checks whose results pile up in one vector, so a failed check is
// recorded and the run goes on. A log sink copies the engine's messages into a second vector; a
// check that expects a message empties that vector first and searches it afterwards. The view
// checks come last because they hand their open view over to the closing call and leave the log
// empty for it. The closing call adds its own check, takes down the view, the director and the
// sink, and turns the results into JSON.
struct Check {
    std::string name;
    bool ok;
    std::string detail;
};

// Emptied when a run starts, not when it ends; its order is the order in which the checks ran.
std::vector<Check> g_checks;
// Holds the lines logged since the last clear(), whichever call caused them.
std::vector<std::string> g_log;
std::unique_ptr<stage::View> g_view;  // kept for the lost-context check

// Records a failure without leaving the caller, so code that goes on to use the tested value must
// guard itself. detail is a reference: an error string passed here shows what the tested call
// wrote into it, even when that call is another argument of the same check.
void check(const std::string& name, bool ok, const std::string& detail = "") {
    g_checks.push_back({name, ok, detail});
}

// Matches a part of any line since the last clear(). Without clearing first, a message from an
// earlier step could satisfy the check.
bool logged(const std::string& part) {
    return std::any_of(g_log.begin(), g_log.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

std::string size(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// Pixels with any coverage, and whether every pixel is premultiplied (no colour above its alpha).
struct Ink {
    int covered = 0;
    int opaque = 0;
    // Starts true and is only ever lowered, so a bitmap without pixels counts as premultiplied.
    bool premultiplied = true;
};

Ink inkOf(const stage::TextBitmap& b) {
    Ink ink;
    // Four bytes a pixel with alpha last. The i + 3 bound keeps the reads inside the buffer and
    // skips the loop for an empty one.
    for (size_t i = 0; i + 3 < b.pixels.size(); i += 4) {
        const uint8_t a = b.pixels[i + 3];
        ink.covered += a > 0;
        ink.opaque += a == 255;
        // Multiplying by alpha cannot lift a colour above it: 128,128,128,128 passes, while white
        // left straight at half alpha, 255,255,255,128, fails.
        if (b.pixels[i] > a || b.pixels[i + 1] > a || b.pixels[i + 2] > a)
            ink.premultiplied = false;
    }
    return ink;
}

stage::FontDefinition font(float size) {
    stage::FontDefinition f;
    f.fontSize = size;
    // White makes the premultiplication test strict: an edge pixel left straight would keep 255
    // and exceed its lower alpha.
    f.fillColor = {255, 255, 255};
    return f;
}

void textChecks() {
    const stage::TextBitmap empty = stage::renderText("", font(24));
    check("text: an empty text is 0 x 0", empty.width == 0 && empty.height == 0);

    // The yardstick for the later checks: scaling, wrapping, outline and shadow are all measured
    // against this bitmap's size or ink. Its own limits are ranges, because glyph sizes depend on
    // the browser's fonts.
    const stage::TextBitmap plain = stage::renderText("Family Plan", font(24));
    const Ink ink = inkOf(plain);
    check("text: a Latin text has ink, some of it opaque, all premultiplied",
          plain.width > 60 && plain.height >= 24 && plain.height < 48 && ink.covered > 50 &&
              ink.opaque > 10 && ink.premultiplied && plain.premultiplied,
          size(plain.width, plain.height) + ", covered " + std::to_string(ink.covered));

    for (const char* text : {"新 3", "你好", "🙂"}) {
        const stage::TextBitmap b = stage::renderText(text, font(24));
        check(std::string("text: ") + text + " has ink", b.width > 0 && inkOf(b).covered > 20,
              size(b.width, b.height));
    }

    // Sizes are whole pixels, so rounding before or after doubling may differ a little: 100.4
    // rounded up and doubled is 202, doubled and rounded up 201. Hence the tolerance of 3.
    const stage::TextBitmap doubled = stage::renderText("Family Plan", font(24), 2.f);
    check("text: scale 2 doubles the bitmap",
          std::abs(doubled.width - 2 * plain.width) <= 3 && std::abs(doubled.height - 2 * plain.height) <= 3,
          size(doubled.width, doubled.height) + " from " + size(plain.width, plain.height));

    stage::FontDefinition boxed = font(24);
    // Only the width is fixed; with height 0 the bitmap is expected to grow with its lines, to
    // about two plain heights or more.
    boxed.dimensions = stage::Size(120.f, 0.f);
    const stage::TextBitmap wrapped = stage::renderText("one two three four five six", boxed);
    check("text: a box width wraps the text onto more lines at that width",
          wrapped.width == 120 && wrapped.height >= 2 * plain.height - 4,
          size(wrapped.width, wrapped.height));

    // Reuses the wrapping definition, so wrapping has to be switched off for the text to stay on
    // one line and shrink instead.
    boxed.dimensions = stage::Size(80.f, 30.f);
    boxed.wrap = false;
    boxed.overflow = stage::TextOverflow::Shrink;
    const stage::TextBitmap shrunk = stage::renderText("Family Plan", boxed);
    // Rightmost column with ink, 0 if there is none. Asking for more than 40 of 80 columns catches
    // a blank box and a text shrunk far too small.
    int right = 0;
    for (int y = 0; y < shrunk.height; ++y) {
        for (int x = 0; x < shrunk.width; ++x) {
            // The alpha byte of pixel (x, y): in a bitmap 80 wide, (3, 2) is at (2 * 80 + 3) * 4 +
            // 3 = 655.
            if (shrunk.pixels[(size_t(y) * size_t(shrunk.width) + size_t(x)) * 4 + 3] > 0)
                right = std::max(right, x);
        }
    }
    check("text: Shrink fits the text into its box", shrunk.width == 80 && shrunk.height == 30 && right > 40,
          size(shrunk.width, shrunk.height) + ", ink to x " + std::to_string(right));

    stage::FontDefinition outlined = font(24);
    outlined.strokeEnabled = true;
    // 2 pixels on the left and right, and again at top and bottom, give the 4 extra in each
    // direction.
    outlined.strokeSize = 2.f;
    outlined.strokeColor = {255, 0, 0};
    const stage::TextBitmap stroked = stage::renderText("Family Plan", outlined);
    check("text: an outline grows the bitmap by its width on every side",
          stroked.width == plain.width + 4 && stroked.height == plain.height + 4,
          size(stroked.width, stroked.height));

    stage::FontDefinition shadowed = font(24);
    shadowed.shadowEnabled = true;
    // y points up here, so -4 moves the shadow down. The text covers part of it, and what sticks
    // out must raise the count of covered pixels.
    shadowed.shadowOffset = stage::Vec2(4.f, -4.f);
    shadowed.shadowOpacity = 1.f;
    const stage::TextBitmap shadow = stage::renderText("Family Plan", shadowed);
    check("text: a shadow moved right and down grows the bitmap there",
          shadow.width == plain.width + 4 && shadow.height == plain.height + 4 &&
              inkOf(shadow).covered > ink.covered,
          size(shadow.width, shadow.height));

    g_log.clear();
    const stage::TextBitmap zero = stage::renderText("Family Plan", font(0.f));
    // Takes the default size from a fresh definition, so the check holds if that default changes.
    const stage::TextBitmap fallback =
        stage::renderText("Family Plan", font(stage::FontDefinition{}.fontSize));
    check("text: size 0 draws at the default size, with a log line", zero.width == fallback.width &&
                                                                         zero.height == fallback.height &&
                                                                         logged("font size 0 is not usable"));

    g_log.clear();
    // The bytes FF and FE never occur in UTF-8. The length 7 counts two letters, the two bad
    // bytes, a space and two letters.
    const stage::TextBitmap bad = stage::renderText(std::string("ok\xff\xfe ok", 7), font(24));
    check("text: bytes that are not UTF-8 are drawn as U+FFFD, with a log line",
          bad.width > 0 && inkOf(bad).covered > 0 && logged("not valid UTF-8"));
}

// The PNG written first is read again further down for the cut picture, so the order of these
// steps matters.
void pictureChecks() {
    // A 3 x 1 picture: opaque red, half-transparent white, fully transparent green.
    const uint8_t straight[] = {255, 0, 0, 255, 255, 255, 255, 128, 0, 255, 0, 0};
    std::string error;
    check("pictures: a PNG is written", stage::writePng("/tmp/three.png", 3, 1, straight, &error), error);
    const auto png = stage::decodeImageFile("/tmp/three.png", &error);
    // White at alpha 128 becomes 255 * 128 / 255 = 128 in each colour, and the green at alpha 0
    // loses its colour entirely.
    const std::vector<uint8_t> premultiplied = {255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0};
    check("pictures: a PNG decodes premultiplied",
          png && png->width == 3 && png->height == 1 && png->pixels == premultiplied, error);

    // JPEG carries no alpha, so the decoder has to fill in 255; the first pixel stands for the
    // rest.
    const auto jpeg = stage::decodeImageFile("/activity.jpg", &error);
    check("pictures: a JPEG decodes, opaque",
          jpeg && jpeg->width > 100 && jpeg->height > 100 && jpeg->pixels[3] == 255, error);

    const uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    error.clear();
    check("pictures: an unknown signature is refused",
          !stage::decodeImage(junk, sizeof junk, &error) &&
              error.find("unknown signature") != std::string::npos,
          error);

    std::FILE* file = std::fopen("/tmp/three.png", "rb");
    std::vector<uint8_t> bytes(4096);
    // Shrinks the buffer to the bytes really read, or to nothing if the file did not open.
    bytes.resize(file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0);
    if (file)
        std::fclose(file);
    error.clear();
    // A PNG has 8 signature bytes and a 25-byte header chunk, 33 in all. Cutting at 40 leaves both
    // whole and ends inside the next chunk, so the refusal must come from the missing data and not
    // from the signature.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 40));
    check(
        "pictures: a cut PNG is refused as corrupt",
        !stage::decodeImage(cut.data(), cut.size(), &error) && error.find("corrupt PNG") != std::string::npos,
        error);

    // A sound PNG of 9000 x 1 pixels (a header edited by hand would fail its checksum first).
    const std::vector<uint8_t> row(9000 * 4, 255);
    error.clear();
    // Kept apart from the decoding, so that a picture that could not be written does not pass as
    // one that was refused.
    const bool written = stage::writePng("/tmp/wide.png", 9000, 1, row.data(), &error);
    check("pictures: a picture wider than 8192 pixels is refused",
          written && !stage::decodeImageFile("/tmp/wide.png", &error) && error.find("8192") != std::string::npos,
          error);
}

void randChecks() {
    struct Case {
        // Unsigned, because the last case, 2147483648, is one above the largest int and tests a
        // seed with its top bit set.
        unsigned seed;
        std::vector<int> first;
    };
    // glibc's rand() after srand(seed), as the native builds give it.
    const Case cases[] = {{1, {1804289383, 846930886, 1681692777, 1714636915, 1957747793}},
                          {7, {1045618677, 1863967299, 1272579899, 461085871, 21961325}},
                          {2147483648u, {1336741213, 1210407648, 1447044896, 337392383, 82502902}}};
    for (const Case& c : cases) {
        // Reseeds the generator of the whole program, so each case starts afresh whatever drew
        // numbers before it.
        std::srand(c.seed);
        std::vector<int> got;
        for (size_t i = 0; i < c.first.size(); ++i) got.push_back(std::rand());
        std::string text;
        for (int v : got) text += std::to_string(v) + " ";
        check("rand: glibc's sequence after srand(" + std::to_string(c.seed) + ")", got == c.first, text);
    }
}

// A rectangle of two triangles in world coordinates, one colour.
std::vector<stage::Vertex> rectangle(float x0, float y0, float x1, float y1, stage::Color4B c) {
    const stage::Vertex a{x0, y0, 0, 0, c.r, c.g, c.b, c.a}, b{x1, y0, 0, 0, c.r, c.g, c.b, c.a},
        d{x1, y1, 0, 0, c.r, c.g, c.b, c.a}, e{x0, y1, 0, 0, c.r, c.g, c.b, c.a};
    // Both triangles share the diagonal from a to d and run counter-clockwise with y up; six
    // vertices, none shared by index.
    return {a, b, d, a, d, e};
}

// Does no bounds check: the caller must know that x and y lie inside the frame. Row 0 is the top
// one.
std::vector<uint8_t> pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::string rgba(const std::vector<uint8_t>& p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

// One call of the pollEvents callback, kept so that the whole sequence can be compared at once.
struct Touch {
    stage::TouchPhase phase;
    int id;
    stage::Vec2 at;
};

void viewChecks() {
    stage::ViewDesc desc;
    desc.frame = stage::Size(0.f, 10.f);
    desc.backend = stage::ViewBackend::Window;
    g_log.clear();
    // The left side of && runs first, so the view is refused before its log line is looked for.
    check("view: a frame of 0 pixels is refused with a log line",
          stage::createView(desc) == nullptr && logged("WebView"));

    desc.frame = stage::Size(300.f, 200.f);
    desc.backend = stage::ViewBackend::Null;
    auto null = stage::createView(desc);
    check("view: Null is the null view", null && null->getFrameSize().width == 300.f);

    desc.backend = stage::ViewBackend::Window;
    auto view = stage::createView(desc);
    check("view: Window is the web view on the page's canvas", view != nullptr);
    // Everything below needs the view. Leaving here also keeps g_view empty, which makes the
    // closing check fail as well.
    if (!view)
        return;
    int canvasW = 0, canvasH = 0;
    emscripten_get_canvas_element_size("#stage", &canvasW, &canvasH);
    check("view: the canvas is sized to the frame", canvasW == 300 && canvasH == 200, size(canvasW, canvasH));

    // A clear, a red square, and a green one clipped to the left half of a stencil rectangle.
    stage::Renderer& r = view->renderer();
    r.beginFrame(stage::Rect(0.f, 0.f, 300.f, 200.f), stage::Color4F{0.f, 0.f, 1.f, 1.f});
    auto red = rectangle(10, 10, 60, 60, {255, 0, 0, 255});
    r.drawTriangles(red.data(), red.size(), nullptr);
    r.pushClip(0.f, false);
    // The shape covers x 100 to 150 and the green content 100 to 200, so x 120 must turn green and
    // x 180 must keep the blue clear colour.
    auto stencil = rectangle(100, 10, 150, 60, {255, 255, 255, 255});
    r.drawTriangles(stencil.data(), stencil.size(), nullptr);
    r.beginClipContent();
    auto green = rectangle(100, 10, 200, 60, {0, 255, 0, 255});
    r.drawTriangles(green.data(), green.size(), nullptr);
    r.popClip();
    r.endFrame();
    std::vector<uint8_t> frame;
    int w = 0, h = 0;
    const bool read = r.readFrame(frame, w, h);
    check("view: the frame reads back at the frame size", read && w == 300 && h == 200, size(w, h));
    // Guards pixelAt, whose fixed positions are valid only in a frame of this size.
    if (read && w == 300 && h == 200) {
        // World y is up, frame rows go down.
        const auto clear = pixelAt(frame, w, 250, 20), square = pixelAt(frame, w, 30, 200 - 30),
                   inside = pixelAt(frame, w, 120, 200 - 30), outside = pixelAt(frame, w, 180, 200 - 30);
        check("view: clear colour, drawn square",
              clear == std::vector<uint8_t>{0, 0, 255, 255} && square == std::vector<uint8_t>{255, 0, 0, 255},
              rgba(clear) + " / " + rgba(square));
        check(
            "view: stencil clipping keeps the content inside its shape only",
            inside == std::vector<uint8_t>{0, 255, 0, 255} && outside == std::vector<uint8_t>{0, 0, 255, 255},
            rgba(inside) + " / " + rgba(outside));
    }

    // Pointer events on the canvas, shown at half its size: frame pixels are twice the page's.
    emscripten_run_script(R"(
        var c = document.getElementById('stage');
        c.style.width = '150px';
        c.style.height = '100px';
        var r = c.getBoundingClientRect();
        var at = function(type, id, x, y) {
            c.dispatchEvent(new PointerEvent(type, {pointerId: id, clientX: r.left + x, clientY: r.top + y,
                                                    button: 0, pointerType: 'touch', bubbles: true}));
        };
        at('pointerdown', 7, 10, 20);
        at('pointerdown', 9, 50, 60);
        at('pointermove', 7, 12, 22);
        at('pointerup', 7, 12, 22);
        at('pointermove', 3, 1, 1);  // never came down: no touch
        at('pointercancel', 9, 50, 60);
        at('pointerdown', 11, 70, 80);  // the first free touch id again
    )");
    std::vector<Touch> touches;
    // dispatchEvent runs its listeners before it returns, so the events above have already reached
    // the view when it is polled.
    view->pollEvents([&](stage::TouchPhase p, int id, stage::Vec2 at) { touches.push_back({p, id, at}); });
    using P = stage::TouchPhase;
    // The scale is 300 / 150 = 2, so the page's (10, 20) becomes (20, 40). Pointers 7 and 9 take
    // ids 0 and 1; once 7 is up, 0 is free for pointer 11. Pointer 3 leaves no entry.
    const std::vector<Touch> expected = {{P::Began, 0, {20, 40}},       {P::Began, 1, {100, 120}},
                                         {P::Moved, 0, {24, 44}},       {P::Ended, 0, {24, 44}},
                                         {P::Cancelled, 1, {100, 120}}, {P::Began, 0, {140, 160}}};
    // Comparing the counts first keeps expected[i] in range; the loop then stops at the first
    // difference.
    bool same = touches.size() == expected.size();
    for (size_t i = 0; same && i < touches.size(); ++i) {
        same = touches[i].phase == expected[i].phase && touches[i].id == expected[i].id &&
               std::abs(touches[i].at.x - expected[i].at.x) < 0.5f &&
               std::abs(touches[i].at.y - expected[i].at.y) < 0.5f;
    }
    std::string seen;
    for (const Touch& t : touches) {
        seen += std::to_string(static_cast<int>(t.phase)) + ":" + std::to_string(t.id) + "@" +
                std::to_string(static_cast<int>(t.at.x)) + "," + std::to_string(static_cast<int>(t.at.y)) +
                " ";
    }
    check("view: pointers are touches in frame pixels, numbered from 0 as they come down", same, seen);

    // The page takes the context away next; its event comes after this call (engine_web_test_finish).
    g_view = std::move(view);
    // Lines logged up to now must not count: the closing check wants a message that came after the
    // context was taken.
    g_log.clear();
}

// Quotes the text for JSON: a"b becomes "a\"b". Control characters are dropped, not escaped, so a
// detail may lose its line breaks.
std::string json(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        // The cast matters where char is signed: the bytes of 你 or an emoji would be negative,
        // count as below 0x20 and vanish from the names.
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Runs the checks that need no event from the browser; the web view stays open for
// engine_web_test_finish.
extern "C" EMSCRIPTEN_KEEPALIVE void engine_web_test_run() {
    g_checks.clear();
    // Has to come before the checks, since several of them pass only if the engine's message
    // reaches g_log.
    stage::setLogSink([](const std::string& line) { g_log.push_back(line); });
    randChecks();
    textChecks();
    pictureChecks();
    viewChecks();
}

// After the page has taken the WebGL context away and its event has come: the last check, then every check
// as [{"name", "ok", "detail"}, ...] (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* engine_web_test_finish() {
    // Static, so the pointer handed to the page outlives this call.
    static std::string result;
    // An empty g_view means no web view was opened, and the check fails without searching the log.
    check("view: a lost WebGL context is logged", g_view && logged("lost the WebGL context"));
    // The view goes while the sink is still in place; the sink is taken out last.
    g_view.reset();
    stage::Director::destroyInstance();
    stage::setLogSink({});
    result = "[";
    for (size_t i = 0; i < g_checks.size(); ++i) {
        // The comma goes before every object but the first, so the array has none trailing and
        // stays valid JSON.
        result += (i ? ",{" : "{") + std::string("\"name\":") + json(g_checks[i].name) +
                  ",\"ok\":" + (g_checks[i].ok ? "true" : "false") +
                  ",\"detail\":" + json(g_checks[i].detail) + "}";
    }
    result += "]";
    return result.c_str();
}
