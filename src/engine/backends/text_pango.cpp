// The desktop's text backend: Pango (layout, font fallback through fontconfig) drawn by Cairo into an ARGB32
// surface, then turned into RGBA bytes. One font map and one Pango context serve every call; a mutex keeps
// calls from several threads apart, since neither is safe to share unguarded.
#include "detail/text_backends.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>

#include "detail/text_layout.h"
#include "stage/log.h"
#include "stage/sanitizers.h"

namespace stage {
namespace {

struct TextStack {
    std::mutex mutex;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
};

// Built once and kept for the life of the process.
TextStack& textStack() {
    static TextStack* stack = [] {
        auto* s = new TextStack;
        s->fontMap = pango_cairo_font_map_new();
        s->context = pango_font_map_create_context(s->fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        // Unhinted metrics keep widths proportional to the size, so scaled labels keep their layout.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(s->context, options);
        cairo_font_options_destroy(options);
        return s;
    }();
    return *stack;
}

// Cuts at kMaxTextBytes on a character boundary and replaces bytes that are not UTF-8 (NUL included), each
// with one log line.
std::string usableText(const std::string& utf8) {
    std::string text = utf8;
    detail::cutToTextLimit(text);
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        log("renderText: text is not valid UTF-8; bad bytes are drawn as U+FFFD");
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        text = valid;
        g_free(valid);
    }
    return text;
}

void setFontSize(PangoLayout* layout, PangoFontDescription* desc, float px) {
    pango_font_description_set_absolute_size(desc, double(px) * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
}

detail::TextExtents logicalExtents(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {double(logical.x) / PANGO_SCALE, double(logical.y) / PANGO_SCALE,
            double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

// Blurs the shadow mask in place (detail::blurAlpha on its bytes).
void blurMask(cairo_surface_t* surface, int spread) {
    cairo_surface_flush(surface);
    detail::blurAlpha(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                      cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
                      spread);
    cairo_surface_mark_dirty(surface);
}

// A colour for Cairo, components 0..1.
struct Paint {
    double r, g, b, a;
};

Paint paintOf(Color3B c, uint8_t alpha) {
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha / 255.0};
}

// The outline (if any) first, the glyphs over it: half of the outline shows around them.
void drawText(cairo_t* cr, PangoLayout* layout, double x, double y, double strokeWidth, Paint stroke,
              Paint fill) {
    if (strokeWidth > 0) {
        cairo_move_to(cr, x, y);
        pango_cairo_layout_path(cr, layout);
        cairo_set_source_rgba(cr, stroke.r, stroke.g, stroke.b, stroke.a);
        cairo_set_line_width(cr, strokeWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, x, y);
    cairo_set_source_rgba(cr, fill.r, fill.g, fill.b, fill.a);
    pango_cairo_show_layout(cr, layout);
}

// Cairo's ARGB32 is a native-endian 32-bit word per pixel, premultiplied; the result wants R, G, B, A bytes.
std::vector<uint8_t> toRgba(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        uint8_t* out = rgba.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            uint32_t v = row[x];
            out[x * 4 + 0] = uint8_t(v >> 16);
            out[x * 4 + 1] = uint8_t(v >> 8);
            out[x * 4 + 2] = uint8_t(v);
            out[x * 4 + 3] = uint8_t(v >> 24);
        }
    }
    return rgba;
}

PangoAlignment pangoAlignment(TextHAlign align) {
    return align == TextHAlign::Left     ? PANGO_ALIGN_LEFT
           : align == TextHAlign::Center ? PANGO_ALIGN_CENTER
                                         : PANGO_ALIGN_RIGHT;
}

}  // namespace

// Reports from inside the uninstrumented text libraries, for every program that renders text. Pango hands
// fontconfig work to threads of its own and meets them through GLib's futex-based locks, which the thread
// sanitizer cannot see; fontconfig keeps its caches for the life of the process.
#if STAGE_THREAD_SANITIZER
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\nrace:libpango-1.0.so\nrace:libglib-2.0.so\n";
}
#endif
#if STAGE_ADDRESS_SANITIZER
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

// The text laid out as it is drawn (font, size shrunk into the box when asked, alignment, wrapping) and its
// place on the bitmap; frees the layout with it.
struct PangoText {
    PangoLayout* layout = nullptr;
    PangoFontDescription* desc = nullptr;
    detail::TextPlacement place;
    PangoText() = default;
    PangoText(const PangoText&) = delete;
    PangoText& operator=(const PangoText&) = delete;
    ~PangoText() {
        if (desc)
            pango_font_description_free(desc);
        if (layout)
            g_object_unref(layout);
    }
};

// Lays out non-empty text with the stack's mutex held.
void layOut(PangoText& out, TextStack& stack, const std::string& utf8, const FontDefinition& font, float scale) {
    const detail::TextRequest request = detail::textRequest(font, scale);
    const std::string text = usableText(utf8);
    float px = request.px;
    const float boxW = request.boxW, boxH = request.boxH;
    const bool wrapped = request.wrapped;
    out.layout = pango_layout_new(stack.context);
    out.desc = pango_font_description_new();
    PangoLayout* layout = out.layout;
    PangoFontDescription* desc = out.desc;
    pango_font_description_set_family(desc, font.fontName.empty() ? "sans-serif" : font.fontName.c_str());
    setFontSize(layout, desc, px);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_alignment(layout, pangoAlignment(font.hAlign));
    if (wrapped) {
        pango_layout_set_width(layout, static_cast<int>(boxW * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    // Clamp and None both cut the text at the box (the bitmap is the box); Shrink makes it fit.
    if (font.overflow == TextOverflow::Shrink && (boxW > 0.f || boxH > 0.f)) {
        px = detail::shrinkToFit(px, boxW, boxH, wrapped, [&](float size) {
            setFontSize(layout, desc, size);
            return logicalExtents(layout);
        });
        setFontSize(layout, desc, px);
    }
    out.place = detail::placeText(font, request.scale, px, logicalExtents(layout), boxW, boxH, wrapped);
}

}  // namespace

TextSize detail::measureTextPango(const std::string& utf8, const FontDefinition& font, float scale) {
    if (utf8.empty())
        return {};
    TextStack& stack = textStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    PangoText laid;
    layOut(laid, stack, utf8, font, scale);
    return {laid.place.width, laid.place.height};
}

TextBitmap detail::renderTextPango(const std::string& utf8, const FontDefinition& font, float scale) {
    TextBitmap bitmap;
    if (utf8.empty())
        return bitmap;
    TextStack& stack = textStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    PangoText laid;
    layOut(laid, stack, utf8, font, scale);
    PangoLayout* layout = laid.layout;
    const detail::TextPlacement& place = laid.place;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, place.width, place.height);
    cairo_t* cr = cairo_create(surface);
    pango_cairo_update_layout(cr, layout);
    if (place.shadow) {
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, place.width, place.height);
        cairo_t* mcr = cairo_create(mask);
        // Only the mask's alpha counts: the shape of outline and glyphs, fully opaque.
        const Paint opaque{0, 0, 0, 1};
        drawText(mcr, layout, place.x + place.shadowX, place.y + place.shadowY, place.strokeWidth, opaque,
                 opaque);
        cairo_destroy(mcr);
        blurMask(mask, place.shadowBlur);
        cairo_set_source_rgba(cr, 0, 0, 0, std::clamp(double(font.shadowOpacity), 0.0, 1.0));
        cairo_mask_surface(cr, mask, 0, 0);
        cairo_surface_destroy(mask);
    }
    drawText(cr, layout, place.x, place.y, place.strokeWidth, paintOf(font.strokeColor, font.strokeAlpha),
             paintOf(font.fillColor, font.fillAlpha));
    cairo_destroy(cr);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        bitmap.width = place.width;
        bitmap.height = place.height;
        bitmap.pixels = toRgba(surface);
    } else {
        log("renderText: drawing failed: %s", cairo_status_to_string(cairo_surface_status(surface)));
    }
    cairo_surface_destroy(surface);
    return bitmap;
}

}  // namespace stage
