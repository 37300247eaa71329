/*
 * Lays out a phone page in design points and paints it at the requested pixel size. Both public
 * functions take their scale from the height alone, so the width only changes how far things
 * stretch. The painter asks hostPanelBackButton for the button's rectangle, which keeps touches
 * tested against it in step with the drawing. Fills go down first and the texts are blended over
 * them.
 */
#include "host_panel.h"

#include <algorithm>

#include "raster.h"
#include "stage/text.h"

namespace host_side {
namespace {

float pixelsPerPoint(int height) {
    return static_cast<float>(height) / 1334.f;
}

}  // namespace

// Fractions are cut off: at 667 pixels high the unit is 0.5, so x is 7 and y is 17 (from 17.5).
PixelRect hostPanelBackButton(int width, int height) {
    const float unit = pixelsPerPoint(height);
    auto px = [unit](float points) { return static_cast<int>(points * unit); };
    return PixelRect{px(14), px(35), std::min(px(200), width - px(14)), px(80)};
}

stage::Image drawHostPanel(int width, int height, const std::string& id, const std::string& url) {
    const float unit = pixelsPerPoint(height);
    auto px = [unit](float points) { return static_cast<int>(points * unit); };

    stage::Image page = blankImage(width, height, 246, 246, 248);
    fillRect(page, 0, 0, width, px(150), 38, 50, 72);  // title bar
    const PixelRect button = hostPanelBackButton(width, height);
    fillRect(page, button.x, button.y, button.width, button.height, 58, 72, 100);
    fillRect(page, px(40), px(330), width - 2 * px(40), 2, 210, 212, 218);

    stage::FontDefinition font;
    font.hAlign = stage::TextHAlign::Left;
    font.fillColor = {255, 255, 255};
    font.fontSize = 34.f;
    const stage::TextBitmap back = stage::renderText("‹ back", font, unit);
    blitText(back, page, px(30), px(75) - back.height / 2);

    font.fillColor = {28, 30, 36};
    font.fontSize = 56.f;
    font.dimensions = stage::Size(static_cast<float>(width) / unit - 80.f, 0.f);
    const stage::TextBitmap title = stage::renderText(id, font, unit);
    blitText(title, page, px(40), px(210));

    font.fillColor = {60, 90, 160};
    font.fontSize = 28.f;
    const stage::TextBitmap address = stage::renderText(url.empty() ? "(no web address)" : url, font, unit);
    blitText(address, page, px(40), px(360));

    font.fillColor = {120, 124, 132};
    font.fontSize = 24.f;
    const stage::TextBitmap note = stage::renderText("the host's own view for this circle", font, unit);
    // A tall address pushes the note down: at unit 1, 100 pixels of address put it at 490, while
    // 20 pixels leave it at 430.
    blitText(note, page, px(40), std::max(px(360) + address.height + px(30), px(430)));
    return page;
}

}  // namespace host_side
