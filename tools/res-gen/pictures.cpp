#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace resgen {
namespace {

// The home screen's colours.
constexpr Rgba kRed = rgb8(230, 0, 18);
constexpr Rgba kMagenta = rgb8(232, 15, 123);
constexpr Rgba kCyan = rgb8(82, 215, 224);
constexpr Rgba kPlum = rgb8(59, 42, 64);
constexpr Rgba kDeepPurple = rgb8(92, 62, 150);
constexpr Rgba kGold = rgb8(255, 204, 41);
constexpr Rgba kWhite = rgb8(255, 255, 255);

// Deterministic pseudo-random numbers, so that every run draws the same pictures.
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed) {}
    double next() {  // in [0, 1)
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) / double(1u << 24);
    }
    double between(double lo, double hi) { return lo + (hi - lo) * next(); }

  private:
    uint32_t state_;
};

void setColour(cairo_t* cr, Rgba c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
}

// A soft light spot: colour at the centre fading to nothing at radius r.
void glow(cairo_t* cr, double x, double y, double r, Rgba c) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
    cairo_pattern_add_color_stop_rgba(p, 0.55, c.r, c.g, c.b, c.a * 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    circle(cr, x, y, r);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Darkens the middle a little, so white words and icons on the picture stay easy to read.
void centreShade(cairo_t* cr, double size, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(size / 2, size / 2, 0, size / 2, size / 2, size * 0.5);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0.08, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0.08, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// White words with a soft dark shadow below them: readable on colour and on pictures.
void whiteWords(Canvas& c, const std::string& markup, double x, double y, double w, double h, Rgba shade,
                bool bold = true) {
    TextStyle style;
    style.bold = bold;
    style.padding = std::max(1.0, h * 0.08);
    TextStyle shadowStyle = style;
    shadowStyle.colour = kWhite;
    c.shadow([&](cairo_t* m) { fitText(m, markup, x, y, w, h, shadowStyle); }, 0, h * 0.04, h * 0.06, shade);
    fitText(c.cr(), markup, x, y, w, h, style);
}

// ---- the logo ----

// A round badge in the brand's red with a white "V" whose right arm rises into an arrow (a fund that grows),
// a small cyan bubble at its shoulder as on the home screen, and the name below.
void drawLogo(Canvas& c) {
    cairo_t* cr = c.cr();
    const double cx = 65, cy = 38, r = 30;
    c.shadow(
        [&](cairo_t* m) {
            circle(m, cx, cy, r);
            cairo_fill(m);
        },
        0, 2.2, 3.2, rgb8(150, 0, 40, 0.35));
    linearSource(cr, cx - r, cy - r, cx + r, cy + r, {rgb8(255, 70, 80), kRed, kMagenta});
    circle(cr, cx, cy, r);
    cairo_fill(cr);
    // Light from the upper left.
    cairo_pattern_t* shine = cairo_pattern_create_radial(cx - 12, cy - 16, 2, cx - 6, cy - 8, r * 1.1);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.30);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
    cairo_set_source(cr, shine);
    circle(cr, cx, cy, r);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);

    // The V: left arm, then the right arm up to the arrow's point.
    auto vee = [&](cairo_t* t) {
        cairo_set_line_cap(t, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(t, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(t, 7);
        cairo_move_to(t, cx - 14, cy - 12);
        cairo_line_to(t, cx - 1, cy + 15);
        cairo_line_to(t, cx + 12, cy - 10);
        cairo_stroke(t);
        // Arrow head at the end of the right arm, pointing along it.
        const double tipX = cx + 17.5, tipY = cy - 20.5;
        const double dx = 13 - (-1), dy = -10 - 15, len = std::hypot(dx, dy);
        const double ux = dx / len, uy = dy / len, px = -uy, py = ux;
        cairo_move_to(t, tipX, tipY);
        cairo_line_to(t, tipX - ux * 11 + px * 7.5, tipY - uy * 11 + py * 7.5);
        cairo_line_to(t, tipX - ux * 11 - px * 7.5, tipY - uy * 11 - py * 7.5);
        cairo_close_path(t);
        cairo_set_line_width(t, 2);
        cairo_fill_preserve(t);
        cairo_stroke(t);
    };
    c.shadow([&](cairo_t* m) { vee(m); }, 0, 1.2, 1.5, rgb8(120, 0, 30, 0.35));
    setColour(cr, kWhite);
    vee(cr);

    // The bubble.
    const double bx = cx + 26, by = cy - 22, br = 8;
    c.shadow(
        [&](cairo_t* m) {
            circle(m, bx, by, br + 1.5);
            cairo_fill(m);
        },
        0, 1.2, 1.6, rgb8(0, 60, 80, 0.3));
    setColour(cr, kWhite);
    circle(cr, bx, by, br + 1.5);
    cairo_fill(cr);
    linearSource(cr, bx - br, by - br, bx + br, by + br, {rgb8(140, 236, 242), kCyan, rgb8(40, 170, 190)});
    circle(cr, bx, by, br);
    cairo_fill(cr);
    glow(cr, bx - 2.6, by - 2.8, 3.2, rgb8(255, 255, 255, 0.75));

    TextStyle name;
    name.colour = kPlum;
    name.padding = 0.5;
    fitText(cr, "Velmora<span foreground='#E60012'>Fund</span>", 3, 73, 124, 25, name);
}

// ---- the circle shadow ----

// Drawn over each circle and cut to its disc: clear in the middle, a soft shade toward the rim that is
// strongest along the lower edge; nothing outside the disc.
void drawShadow(Canvas& c) {
    cairo_surface_t* target = cairo_get_target(c.cr());
    cairo_surface_flush(target);
    const int w = cairo_image_surface_get_width(target);
    const int h = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const double shade[3] = {28, 10, 48};  // a deep violet rather than grey, so coloured discs stay clean
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<long>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w * 2 - 1, v = (y + 0.5) / h * 2 - 1;
            const double d = std::hypot(u, v);
            // Rim shade: grows from d = 0.45 to the edge, more below than above.
            const double t = std::clamp((d - 0.45) / 0.55, 0.0, 1.0);
            const double rim = t * t * (3 - 2 * t);
            const double below = std::pow((v + 1) / 2, 1.6);
            // The lower crescent: a disc of shade offset upward leaves a crescent along the lower edge.
            const double dc = std::hypot(u, v + 0.22);
            const double crescent = std::clamp((dc - 0.78) / 0.3, 0.0, 1.0);
            double alpha = rim * (0.06 + 0.22 * below) + crescent * crescent * 0.22 * below;
            // Fade out over the last 1.5 % of the radius so that an unclipped circle shows no hard edge.
            alpha *= std::clamp((1 - d) / 0.015, 0.0, 1.0);
            alpha = std::clamp(alpha, 0.0, 1.0);
            const auto a = static_cast<uint32_t>(std::lround(alpha * 255));
            const auto pr = static_cast<uint32_t>(std::lround(shade[0] * a / 255));
            const auto pg = static_cast<uint32_t>(std::lround(shade[1] * a / 255));
            const auto pb = static_cast<uint32_t>(std::lround(shade[2] * a / 255));
            row[x] = (a << 24) | (pr << 16) | (pg << 8) | pb;
        }
    }
    cairo_surface_mark_dirty(target);
}

// ---- button pictures (full-bleed squares, seen through a round clip) ----

// Warm: a stylised sunset: a sky from gold to rose, a large sun, and rolling hills in magenta and violet.
void drawVideo1(Canvas& c) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    linearSource(cr, 0, 0, 0, s * 0.7, {rgb8(255, 196, 84), rgb8(255, 128, 80), rgb8(255, 70, 110)});
    cairo_paint(cr);
    // The sun with its halo, high on the right, clear of the play button in the middle.
    const double sunX = s * 0.74, sunY = s * 0.3, sunR = s * 0.15;
    glow(cr, sunX, sunY, s * 0.45, rgb8(255, 240, 190, 0.55));
    linearSource(cr, 0, sunY - sunR, 0, sunY + sunR, {rgb8(255, 250, 220), rgb8(255, 214, 120)});
    circle(cr, sunX, sunY, sunR);
    cairo_fill(cr);
    // Thin bands of cloud across the sun.
    for (int i = 0; i < 3; ++i) {
        const double y = sunY + s * (0.015 + 0.05 * i);
        setColour(cr, rgb8(255, 120, 110, 0.55 - 0.1 * i));
        roundedRect(cr, sunX - sunR * (1.3 - 0.3 * i), y, sunR * (2.2 - 0.4 * i), s * 0.018, s * 0.009);
        cairo_fill(cr);
    }
    // Hills, back to front: each a wave across the picture.
    const Rgba hills[] = {rgb8(240, 60, 130), rgb8(200, 20, 130), rgb8(140, 20, 150), rgb8(80, 18, 120)};
    for (int i = 0; i < 4; ++i) {
        const double base = s * (0.56 + 0.11 * i), amp = s * (0.07 - 0.01 * i), phase = i * 1.7;
        cairo_move_to(cr, 0, s);
        for (int k = 0; k <= 48; ++k) {
            const double x = s * k / 48.0;
            cairo_line_to(cr, x, base - amp * std::sin(x / s * 2 * M_PI * (0.8 + 0.15 * i) + phase));
        }
        cairo_line_to(cr, s, s);
        cairo_close_path(cr);
        setColour(cr, hills[i]);
        cairo_fill(cr);
    }
    // A few birds, two strokes each.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, s * 0.008);
    setColour(cr, rgb8(120, 30, 80, 0.8));
    const double birds[][3] = {{0.24, 0.2, 0.035}, {0.32, 0.25, 0.025}, {0.18, 0.27, 0.02}};
    for (const auto& b : birds) {
        const double x = s * b[0], y = s * b[1], w = s * b[2];
        cairo_move_to(cr, x - w, y - w * 0.3);
        cairo_curve_to(cr, x - w * 0.6, y - w * 0.7, x - w * 0.2, y - w * 0.5, x, y);
        cairo_curve_to(cr, x + w * 0.2, y - w * 0.5, x + w * 0.6, y - w * 0.7, x + w, y - w * 0.3);
        cairo_stroke(cr);
    }
    centreShade(cr, s, 0.18);
}

// Cool: big overlapping discs of cyan, blue and violet that brighten where they cross, on a deep blue ground
// with a band of diagonal stripes.
void drawVideo2(Canvas& c) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    linearSource(cr, 0, 0, s, s, {rgb8(20, 60, 170), rgb8(30, 30, 120), rgb8(20, 14, 70)});
    cairo_paint(cr);
    // Stripes behind the discs.
    cairo_save(cr);
    cairo_translate(cr, s / 2, s / 2);
    cairo_rotate(cr, -M_PI / 4);
    for (int i = -12; i <= 12; ++i) {
        setColour(cr, rgb8(90, 200, 255, 0.10));
        cairo_rectangle(cr, i * s * 0.06, -s * 0.12, s * 0.025, s * 0.24);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    struct Disc {
        double x, y, r;
        Rgba top, bottom;
    };
    const Disc discs[] = {
        {0.3, 0.3, 0.34, rgb8(0, 230, 220, 0.85), rgb8(0, 170, 210, 0.85)},
        {0.74, 0.44, 0.3, rgb8(70, 130, 255, 0.85), rgb8(40, 80, 230, 0.85)},
        {0.42, 0.8, 0.32, rgb8(170, 80, 255, 0.8), rgb8(110, 40, 200, 0.8)},
    };
    cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
    for (const Disc& d : discs) {
        linearSource(cr, 0, s * (d.y - d.r), 0, s * (d.y + d.r), {d.top, d.bottom});
        circle(cr, s * d.x, s * d.y, s * d.r);
        cairo_fill(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Rings and dots as small accents.
    cairo_set_line_width(cr, s * 0.012);
    setColour(cr, rgb8(255, 255, 255, 0.7));
    circle(cr, s * 0.8, s * 0.16, s * 0.05);
    cairo_stroke(cr);
    circle(cr, s * 0.24, s * 0.2, s * 0.03);
    cairo_stroke(cr);
    Random random(11);
    for (int i = 0; i < 14; ++i) {
        setColour(cr, rgb8(255, 255, 255, random.between(0.3, 0.8)));
        const double a = random.between(0, 2 * M_PI), d = s * random.between(0.36, 0.47);
        circle(cr, s / 2 + std::cos(a) * d, s / 2 + std::sin(a) * d, s * random.between(0.006, 0.013));
        cairo_fill(cr);
    }
    centreShade(cr, s, 0.25);
}

// Festive: a sunburst of pinks and reds with confetti toward the edges.
void drawActivity(Canvas& c) {
    cairo_t* cr = c.cr();
    const double s = c.width(), cx = s / 2, cy = s * 0.46;
    cairo_pattern_t* ground = cairo_pattern_create_radial(cx, cy, 0, cx, cy, s * 0.75);
    cairo_pattern_add_color_stop_rgb(ground, 0, 1.0, 0.45, 0.45);
    cairo_pattern_add_color_stop_rgb(ground, 0.5, kRed.r, kRed.g + 0.08, kRed.b + 0.2);
    cairo_pattern_add_color_stop_rgb(ground, 1, 0.55, 0.0, 0.3);
    cairo_set_source(cr, ground);
    cairo_paint(cr);
    cairo_pattern_destroy(ground);
    // Rays.
    const int rays = 18;
    for (int i = 0; i < rays; ++i) {
        const double a0 = 2 * M_PI * i / rays, a1 = a0 + M_PI / rays;
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, s, a0, a1);
        cairo_close_path(cr);
        setColour(cr, rgb8(255, 200, 140, 0.2));
        cairo_fill(cr);
    }
    glow(cr, cx, cy, s * 0.34, rgb8(255, 220, 150, 0.45));
    // Confetti: more of it the farther from the middle.
    Random random(23);
    const Rgba colours[] = {kGold, kCyan, kWhite, rgb8(210, 202, 226), rgb8(255, 140, 170)};
    for (int i = 0; i < 140; ++i) {
        const double x = random.between(0, s), y = random.between(0, s);
        const double d = std::hypot(x - cx, y - cy) / (s * 0.5);
        if (random.next() > d * d * 0.9)
            continue;
        Rgba col = colours[static_cast<int>(random.next() * 5) % 5];
        col.a = random.between(0.75, 1.0);
        setColour(cr, col);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, random.between(0, M_PI));
        if (random.next() < 0.35) {
            circle(cr, 0, 0, s * random.between(0.008, 0.014));
        } else {
            const double len = s * random.between(0.02, 0.04), wid = s * random.between(0.008, 0.014);
            roundedRect(cr, -len / 2, -wid / 2, len, wid, wid * 0.3);
        }
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Thin streamers.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 8; ++i) {
        const double a = random.between(0, 2 * M_PI), d0 = s * random.between(0.36, 0.44);
        const double x = cx + std::cos(a) * d0, y = cy + std::sin(a) * d0;
        setColour(cr, i % 2 ? kGold : kWhite);
        cairo_set_line_width(cr, s * 0.008);
        cairo_move_to(cr, x, y);
        cairo_rel_curve_to(cr, s * 0.03, -s * 0.03, s * 0.05, s * 0.02, s * 0.08, -s * 0.01);
        cairo_stroke(cr);
    }
    centreShade(cr, s, 0.12);
}

// ---- icons (transparent) ----

// A stack of three gold coins with a sparkle, on the cyan disc.
void drawZurivazurodeIcon(Canvas& c) {
    cairo_t* cr = c.cr();
    const Rgba edge = rgb8(196, 120, 0);
    auto coins = [&](cairo_t* t, bool detail) {
        for (int i = 0; i < 3; ++i) {
            const double x = 23 + (i == 1 ? 2 : 0), y = 38 - i * 8.5, rx = 15, ry = 5.2, depth = 5;
            // Side band, then the top face over it.
            cairo_new_path(t);
            cairo_save(t);
            cairo_translate(t, x, y);
            cairo_scale(t, 1, ry / rx);
            cairo_arc(t, 0, 0, rx, 0, M_PI);
            cairo_restore(t);
            cairo_line_to(t, x - rx, y - depth);
            cairo_line_to(t, x + rx, y - depth);
            cairo_close_path(t);
            if (detail)
                setColour(t, rgb8(232, 150, 14));
            cairo_fill(t);
            cairo_save(t);
            cairo_translate(t, x, y - depth);
            cairo_scale(t, 1, ry / rx);
            circle(t, 0, 0, rx);
            cairo_restore(t);
            if (detail)
                linearSource(t, x - rx, 0, x + rx, 0, {rgb8(255, 236, 140), kGold, rgb8(255, 190, 30)});
            cairo_fill(t);
            if (detail) {
                cairo_save(t);
                cairo_translate(t, x, y - depth);
                cairo_scale(t, 1, ry / rx);
                circle(t, 0, 0, rx * 0.68);
                cairo_restore(t);
                setColour(t, {edge.r, edge.g, edge.b, 0.8});
                cairo_set_line_width(t, 1.2);
                cairo_stroke(t);
            }
        }
    };
    c.shadow([&](cairo_t* m) { coins(m, false); }, 0, 1.5, 1.8, rgb8(0, 70, 90, 0.35));
    coins(cr, true);
    // Sparkle: a four-pointed star.
    auto star = [&](cairo_t* t, double x, double y, double r) {
        cairo_move_to(t, x, y - r);
        cairo_curve_to(t, x + r * 0.12, y - r * 0.12, x + r * 0.12, y - r * 0.12, x + r, y);
        cairo_curve_to(t, x + r * 0.12, y + r * 0.12, x + r * 0.12, y + r * 0.12, x, y + r);
        cairo_curve_to(t, x - r * 0.12, y + r * 0.12, x - r * 0.12, y + r * 0.12, x - r, y);
        cairo_curve_to(t, x - r * 0.12, y - r * 0.12, x - r * 0.12, y - r * 0.12, x, y - r);
        cairo_close_path(t);
        cairo_fill(t);
    };
    setColour(cr, kWhite);
    star(cr, 42, 10, 6.5);
    star(cr, 34, 4.5, 2.8);
}

// A house with a heart in it: white, the heart in the disc's magenta.
void drawPlanIcon(Canvas& c) {
    cairo_t* cr = c.cr();
    auto house = [&](cairo_t* t) {
        cairo_set_line_join(t, CAIRO_LINE_JOIN_ROUND);
        // Chimney, roof and walls as one shape.
        cairo_move_to(t, 35, 8);
        cairo_line_to(t, 47, 18.5);
        cairo_line_to(t, 47, 12);
        cairo_line_to(t, 53, 12);
        cairo_line_to(t, 53, 23.5);
        cairo_line_to(t, 64, 33);
        cairo_line_to(t, 57, 33);
        cairo_line_to(t, 57, 60);
        cairo_line_to(t, 13, 60);
        cairo_line_to(t, 13, 33);
        cairo_line_to(t, 6, 33);
        cairo_close_path(t);
        cairo_set_line_width(t, 3);
        cairo_fill_preserve(t);
        cairo_stroke(t);
    };
    c.shadow([&](cairo_t* m) { house(m); }, 0, 2, 2.4, rgb8(100, 0, 50, 0.35));
    setColour(cr, kWhite);
    house(cr);
    // Heart.
    const double hx = 35, hy = 36, k = 1.0;
    cairo_move_to(cr, hx, hy + 17 * k);
    cairo_curve_to(cr, hx - 4 * k, hy + 12 * k, hx - 14 * k, hy + 6 * k, hx - 14 * k, hy - 1 * k);
    cairo_curve_to(cr, hx - 14 * k, hy - 7 * k, hx - 9 * k, hy - 10 * k, hx - 6 * k, hy - 10 * k);
    cairo_curve_to(cr, hx - 3 * k, hy - 10 * k, hx - 1 * k, hy - 8 * k, hx, hy - 5.5 * k);
    cairo_curve_to(cr, hx + 1 * k, hy - 8 * k, hx + 3 * k, hy - 10 * k, hx + 6 * k, hy - 10 * k);
    cairo_curve_to(cr, hx + 9 * k, hy - 10 * k, hx + 14 * k, hy - 7 * k, hx + 14 * k, hy - 1 * k);
    cairo_curve_to(cr, hx + 14 * k, hy + 6 * k, hx + 4 * k, hy + 12 * k, hx, hy + 17 * k);
    cairo_close_path(cr);
    linearSource(cr, hx, hy - 10, hx, hy + 17, {rgb8(255, 60, 150), kMagenta});
    cairo_fill(cr);
}

// A speech bubble with an "i": deep purple, for the pale lavender disc.
void drawIntroduceIcon(Canvas& c) {
    cairo_t* cr = c.cr();
    auto bubble = [&](cairo_t* t) {
        roundedRect(t, 2, 2, 32, 26, 8);
        cairo_move_to(t, 9, 26);
        cairo_line_to(t, 8, 34);
        cairo_line_to(t, 17, 27);
        cairo_close_path(t);
        cairo_fill(t);
    };
    c.shadow([&](cairo_t* m) { bubble(m); }, 0, 1, 1.2, rgb8(60, 30, 110, 0.3));
    linearSource(cr, 0, 2, 0, 34, {rgb8(120, 88, 190), kDeepPurple});
    bubble(cr);
    setColour(cr, kWhite);
    circle(cr, 18, 9.5, 2.4);
    cairo_fill(cr);
    roundedRect(cr, 15.9, 13.5, 4.2, 10.5, 2.1);
    cairo_fill(cr);
}

// A play button: a frosted ring with a white triangle.
void drawPlay(Canvas& c) {
    cairo_t* cr = c.cr();
    const double cx = 30, cy = 30, r = 26;
    c.shadow(
        [&](cairo_t* m) {
            circle(m, cx, cy, r + 1.5);
            cairo_fill(m);
        },
        0, 1.5, 2.5, rgb8(0, 0, 30, 0.3));
    setColour(cr, rgb8(255, 255, 255, 0.28));
    circle(cr, cx, cy, r);
    cairo_fill(cr);
    setColour(cr, kWhite);
    cairo_set_line_width(cr, 3);
    circle(cr, cx, cy, r);
    cairo_stroke(cr);
    // The triangle's centroid sits on the centre, so it looks centred.
    const double h = 22, left = cx - h / 3, right = cx + 2 * h / 3 - 2;
    cairo_move_to(cr, left, cy - h / 2);
    cairo_line_to(cr, right, cy);
    cairo_line_to(cr, left, cy + h / 2);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 3);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

// A gift box with a golden ribbon and bow.
void drawGiftIcon(Canvas& c) {
    cairo_t* cr = c.cr();
    auto box = [&](cairo_t* t) {
        roundedRect(t, 5, 27, 36, 23, 2.5);  // box
        roundedRect(t, 2, 18, 42, 10, 2.5);  // lid
        cairo_fill(t);
    };
    auto bow = [&](cairo_t* t) {
        cairo_set_line_width(t, 3.2);
        cairo_set_line_join(t, CAIRO_LINE_JOIN_ROUND);
        // Two loops meeting at the knot.
        cairo_move_to(t, 23, 18);
        cairo_curve_to(t, 14, 4, 5, 9, 10, 15);
        cairo_curve_to(t, 12, 17.5, 18, 18, 23, 18);
        cairo_move_to(t, 23, 18);
        cairo_curve_to(t, 32, 4, 41, 9, 36, 15);
        cairo_curve_to(t, 34, 17.5, 28, 18, 23, 18);
        cairo_stroke(t);
    };
    c.shadow(
        [&](cairo_t* m) {
            box(m);
            bow(m);
        },
        0, 1.5, 2, rgb8(90, 0, 30, 0.4));
    setColour(cr, kWhite);
    box(cr);
    linearSource(cr, 0, 18, 0, 50, {rgb8(255, 224, 90), kGold});
    cairo_rectangle(cr, 20, 18, 6, 32);  // ribbon down the middle
    cairo_fill(cr);
    setColour(cr, rgb8(230, 220, 235));
    cairo_rectangle(cr, 5, 28, 36, 1.2);  // lid's shadow on the box
    cairo_fill(cr);
    setColour(cr, kGold);
    bow(cr);
    circle(cr, 23, 18, 3.2);
    cairo_fill(cr);
}

// ---- words (transparent) ----

void drawZurivazurode(Canvas& c) {
    whiteWords(c, "Zurivazurode", 0, 0, c.width(), c.height(), rgb8(0, 80, 100, 0.5));
}

void drawPlan(Canvas& c) {
    whiteWords(c, "Family Plan", 0, 0, c.width(), c.height(), rgb8(110, 0, 50, 0.5));
}

void drawIntroduce(Canvas& c) {
    TextStyle style;
    style.colour = kDeepPurple;
    style.padding = 1.5;
    fitText(c.cr(), "Introduce", 0, 0, c.width(), c.height(), style);
}

void drawCompany(Canvas& c) {
    whiteWords(c, "Company", 0, 0, c.width(), c.height(), rgb8(60, 0, 50, 0.55));
}

void drawGifts(Canvas& c) {
    whiteWords(c, "Gift Box", 0, 0, c.width(), c.height(), rgb8(100, 0, 20, 0.55));
}

void drawApp(Canvas& c) {
    const Rgba shade = rgb8(10, 10, 60, 0.55);
    whiteWords(c, "Get the App", 0, 0, c.width(), c.height() * 0.62, shade);
    whiteWords(c, "iPhone  ·  Android", 14, c.height() * 0.64, c.width() - 28, c.height() * 0.34, shade,
               false);
}

}  // namespace

const std::vector<Picture>& pictures() {
    static const std::vector<Picture> all = {
        {"logo.png", 130, 100, Format::Png, Placement::Resolutions, drawLogo},
        {"shadow.png", 128, 128, Format::Png, Placement::Common, drawShadow},
        {"video-1.jpg", 226, 226, Format::Jpeg, Placement::Resolutions, drawVideo1},
        {"video-2.jpg", 220, 220, Format::Jpeg, Placement::Resolutions, drawVideo2},
        {"activity.jpg", 180, 180, Format::Jpeg, Placement::Resolutions, drawActivity},
        {"zurivazurode-icon.png", 50, 50, Format::Png, Placement::Resolutions, drawZurivazurodeIcon},
        {"zurivazurode.png", 108, 26, Format::Png, Placement::Resolutions, drawZurivazurode},
        {"plan-icon.png", 70, 70, Format::Png, Placement::Resolutions, drawPlanIcon},
        {"plan.png", 194, 32, Format::Png, Placement::Resolutions, drawPlan},
        {"introduce-1.png", 36, 36, Format::Png, Placement::Resolutions, drawIntroduceIcon},
        {"introduce-2.png", 80, 20, Format::Png, Placement::Resolutions, drawIntroduce},
        {"play.png", 60, 60, Format::Png, Placement::Resolutions, drawPlay},
        {"company.png", 126, 34, Format::Png, Placement::Resolutions, drawCompany},
        {"gift1.png", 112, 36, Format::Png, Placement::Resolutions, drawGifts},
        {"gift2.png", 46, 52, Format::Png, Placement::Resolutions, drawGiftIcon},
        {"app.png", 154, 62, Format::Png, Placement::Resolutions, drawApp},
    };
    return all;
}

}  // namespace resgen
