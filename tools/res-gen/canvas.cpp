/*
 * Draws with Cairo and Pango in design units and saves the result as PNG or JPEG. A Canvas owns
 * one surface and a context already scaled to pixels, so the same drawing code serves every scale.
 * Shadows are made on a separate mask, blurred as raw bytes and painted back through that context,
 * so they belong before the shape they lie under. The free functions work on whatever context they
 * are given: roundedRect only adds to its path, linearSource only sets its source, and fitText
 * paints at once.
 */
#include "canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace resgen {
namespace {

// Three passes of a box blur over an A8 surface: close to a Gaussian of about `radius` pixels.
void blurAlpha(cairo_surface_t* surface, int radius) {
    if (radius <= 0)
        return;
    // Cairo must finish pending drawing before the bytes are touched directly, and must be told
    // afterwards that they changed, hence the mark_dirty at the end.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    // Half the window's width: radius 10 gives 5.88, rounded to 6, so each average spans 13
    // pixels.
    const int box = std::max(1, static_cast<int>(std::lround(radius / 1.7)));
    // One pass serves both directions: `step` leads from pixel to pixel along a line and
    // `lineStep` from one line to the next, so swapping 1 and the stride turns rows into columns.
    auto pass = [&](int count, int length, long step, long lineStep) {
        for (int l = 0; l < count; ++l) {
            unsigned char* p = data + l * lineStep;
            // The averages are written over the source, so the line is copied first; otherwise
            // later sums would take in pixels already blurred.
            for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = p[i * step];
            long sum = 0;
            for (int i = -box; i <= box; ++i) sum += line[static_cast<size_t>(std::clamp(i, 0, length - 1))];
            // At the top of each turn `sum` covers i - box to i + box. Moving on adds one pixel
            // and drops one, so the cost does not grow with the radius. Indices past an end repeat
            // the edge pixel, which keeps the divisor constant.
            for (int i = 0; i < length; ++i) {
                p[i * step] = static_cast<unsigned char>(sum / (2 * box + 1));
                sum += line[static_cast<size_t>(std::min(i + box + 1, length - 1))];
                sum -= line[static_cast<size_t>(std::max(i - box, 0))];
            }
        }
    };
    for (int repeat = 0; repeat < 3; ++repeat) {
        pass(h, w, 1, stride);
        pass(w, h, stride, 1);
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace

// The pixel size is rounded to the nearest whole: 33.5 units at scale 3 give 100.5 and so 101
// pixels. cr_ is made from surface_, so surface_ must stay declared before it in the class.
Canvas::Canvas(double width, double height, double scale)
    : width_(width),
      height_(height),
      scale_(scale),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(width * scale)),
                                          static_cast<int>(std::lround(height * scale)))),
      cr_(cairo_create(surface_)) {
    cairo_scale(cr_, scale, scale);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::shadow(const Shape& shape, double dx, double dy, double blur, Rgba colour) const {
    // An A8 mask keeps only coverage, so the colours the shape paints with drop out and just their
    // alpha counts. The shape starts from the canvas scale plus the offset; a transform the caller
    // has set on cr() does not reach it.
    cairo_surface_t* mask = cairo_image_surface_create(
        CAIRO_FORMAT_A8, cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_));
    cairo_t* m = cairo_create(mask);
    cairo_scale(m, scale_, scale_);
    cairo_translate(m, dx, dy);
    shape(m);
    cairo_destroy(m);
    // The blur is given in design units: 4 at scale 3 means 12 pixels.
    blurAlpha(mask, static_cast<int>(std::lround(blur * scale_)));
    cairo_save(cr_);
    // The mask is already in pixels; under the canvas scale it would be enlarged a second time.
    // The restore below brings the scale back.
    cairo_identity_matrix(cr_);
    cairo_set_source_rgba(cr_, colour.r, colour.g, colour.b, colour.a);
    cairo_mask_surface(cr_, mask, 0, 0);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
}

bool Canvas::writePng(const std::string& path) const {
    cairo_surface_flush(surface_);
    cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "res-gen: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

bool Canvas::writeJpeg(const std::string& path, int quality) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(("res-gen: cannot write " + path).c_str());
        return false;
    }
    cairo_surface_flush(surface_);
    const int w = cairo_image_surface_get_width(surface_);
    const int h = cairo_image_surface_get_height(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);

    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // libjpeg needs the error handler in place before the create call, since creating can already
    // report errors.
    cinfo.err = jpeg_std_error(&err);  // errors here are ours (bad parameters): libjpeg's exit() is fine
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set before them; quality and optimize_coding
    // come after, or the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* argb =
            reinterpret_cast<const uint32_t*>(data + static_cast<long>(cinfo.next_scanline) * stride);
        for (int x = 0; x < w; ++x) {
            // Cairo stores a pixel as one 32-bit word in the machine's byte order with alpha on
            // top, so shifts work where fixed byte positions would not. Half-transparent black,
            // alpha 128, becomes 0 + 127 = 127, a mid grey.
            const uint32_t v = argb[x];
            const unsigned a = v >> 24;
            // Cairo keeps colour premultiplied; a JPEG has no alpha, so any transparency is put over white.
            const unsigned white = 255 - a;
            row[static_cast<size_t>(x) * 3 + 0] = static_cast<unsigned char>(((v >> 16) & 0xff) + white);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(((v >> 8) & 0xff) + white);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>((v & 0xff) + white);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffered bytes may reach the disk only now, so a full disk can first show up as a failed
    // close.
    if (std::fclose(file) != 0) {
        std::perror(("res-gen: cannot write " + path).c_str());
        return false;
    }
    return true;
}

// Lays the text out once at a fixed size, measures the ink and lets the context's transform do the
// fitting, so no search for a font size is needed.
void fitText(cairo_t* cr, const std::string& markup, double x, double y, double w, double h,
             const TextStyle& style) {
    constexpr double kDrawSize = 100;  // laid out at this size, then scaled to fit
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting would fit glyphs and advances to the pixel grid at the layout size; without it the
    // measured ink scales evenly with k.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, style.family);
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(desc, kDrawSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_markup(layout, markup.c_str(), -1);
    if (style.letterSpacing != 0) {
        // This must follow set_markup, which replaces the layout's attributes. The list belongs to
        // the layout, so a copy is extended, keeping the colours of the markup's spans; it is null
        // when there are none.
        PangoAttrList* attrs = pango_attr_list_copy(pango_layout_get_attributes(layout));
        if (!attrs)
            attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(
                                          static_cast<int>(style.letterSpacing * kDrawSize * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    const double inkX = ink.x / double(PANGO_SCALE), inkY = ink.y / double(PANGO_SCALE);
    const double inkW = ink.width / double(PANGO_SCALE), inkH = ink.height / double(PANGO_SCALE);
    // The tighter direction decides: a 120 x 40 box with padding 1 and ink of 236 x 57 gives 118 /
    // 236 = 0.5 and 38 / 57 = 0.67, so k is 0.5.
    const double k = std::min((w - 2 * style.padding) / inkW, (h - 2 * style.padding) / inkH);
    cairo_save(cr);
    // Read from the last call back: the ink's centre moves to the origin, is scaled there, then
    // lands on the centre of the box.
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, k, k);
    cairo_translate(cr, -(inkX + inkW / 2), -(inkY + inkH / 2));
    // Pango has to be told of the changed transform before it draws the layout.
    pango_cairo_update_layout(cr, layout);
    cairo_set_source_rgba(cr, style.colour.r, style.colour.g, style.colour.b, style.colour.a);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // Capped at half the shorter side so that corners cannot overlap: 100 x 20 with radius 30 gets
    // 10, which makes both ends half circles.
    const double r = std::min(radius, std::min(w, h) / 2);
    // Without a new sub-path, cairo_arc would draw a line from the current point to the first
    // corner.
    cairo_new_sub_path(cr);
    // Cairo joins each arc to the end of the previous one with a straight line; those lines are
    // the sides, so the corners must follow in this order.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void linearSource(cairo_t* cr, double x0, double y0, double x1, double y1,
                  std::initializer_list<Rgba> stops) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
    const size_t n = stops.size();
    size_t i = 0;
    for (const Rgba& c : stops) {
        // Three colours land at 0, 0.5 and 1; a single one goes to 0, which avoids dividing by
        // zero.
        cairo_pattern_add_color_stop_rgba(pattern, n > 1 ? double(i) / double(n - 1) : 0.0, c.r, c.g, c.b,
                                          c.a);
        ++i;
    }
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, so ours can be dropped here.
    cairo_pattern_destroy(pattern);
}

}  // namespace resgen
