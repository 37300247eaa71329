// A Cairo drawing surface in design units (points) at a pixel scale, with the few drawing aids the pictures
// share (soft shadows, text fitted into a box) and writers for PNG (transparent) and JPEG (opaque) files.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

namespace resgen {

// An RGBA colour, components 0..1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// 8-bit components to a colour.
constexpr Rgba rgb8(int r, int g, int b, double a = 1.0) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

// A drawing that can be repeated onto another context (for shadows and masks).
using Shape = std::function<void(cairo_t*)>;

class Canvas {
  public:
    // width × height design units drawn at `scale` pixels per unit; starts fully transparent.
    Canvas(double width, double height, double scale);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    double width() const { return width_; }
    double height() const { return height_; }
    double scale() const { return scale_; }

    // Draws `shape` (which fills or strokes in any colour) as a blurred shadow under what follows.
    void shadow(const Shape& shape, double dx, double dy, double blur, Rgba colour) const;

    // Writes the surface; false (with a message on stderr) on failure.
    bool writePng(const std::string& path) const;
    bool writeJpeg(const std::string& path, int quality) const;

  private:
    double width_, height_, scale_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Text fitted into a box (design units), centred on its ink, as large as the box allows less `padding` on
// every side. `markup` is Pango markup (spans for colours); `colour` is for the text outside spans.
struct TextStyle {
    const char* family = "Noto Sans CJK SC";
    bool bold = true;
    Rgba colour{1, 1, 1, 1};
    double padding = 1.0;
    double letterSpacing = 0;  // design units between letters
};
void fitText(cairo_t* cr, const std::string& markup, double x, double y, double w, double h,
             const TextStyle& style);

// Adds a rounded rectangle to the current path.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);

// Sets a linear gradient source from (x0, y0) to (x1, y1) through the given colours, evenly spaced.
void linearSource(cairo_t* cr, double x0, double y0, double x1, double y1, std::initializer_list<Rgba> stops);

}  // namespace resgen
