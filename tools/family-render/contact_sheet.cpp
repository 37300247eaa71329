/*
 * Lays snapshots out in a grid, each averaged down into a cell with its label centred below. The
 * cell height comes from the first frame, so frames of another shape are stretched to fit. The
 * sheet's size and the cell positions use the same constants and must change together, as
 * blitScaled() does not clip.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cstdint>

#include "raster.h"
#include "stage/text.h"

namespace render_tool {
namespace {

constexpr int kColumns = 4;
constexpr int kGap = 16;
constexpr int kLabelHeight = 34;

// Box-filtered downscale of src into a w × h region of dst at (dx, dy).
void blitScaled(const stage::Image& src, stage::Image& dst, int dx, int dy, int w, int h) {
    for (int y = 0; y < h; ++y) {
        // The max keeps at least one source row per target row when enlarging: 2 rows into 4 gives
        // y = 0 the range 0 to 0, widened to 0 to 1. Without it n would stay 0 and the division
        // would fail.
        int sy0 = y * src.height / h, sy1 = std::max(sy0 + 1, (y + 1) * src.height / h);
        for (int x = 0; x < w; ++x) {
            int sx0 = x * src.width / w, sx1 = std::max(sx0 + 1, (x + 1) * src.width / w);
            unsigned sum[4] = {0, 0, 0, 0};
            unsigned n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint8_t* p = &src.pixels[(static_cast<size_t>(sy) * src.width + sx) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    ++n;
                }
            uint8_t* q = &dst.pixels[(static_cast<size_t>(dy + y) * dst.width + dx + x) * 4];
            for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(sum[c] / n);
            q[3] = 255;
        }
    }
}

}  // namespace

stage::Image composeContactSheet(const std::vector<Snapshot>& snapshots, int thumbWidth) {
    stage::Image sheet;
    if (snapshots.empty())
        return sheet;
    const stage::Image& first = snapshots.front().frame;
    // A 750 x 1334 frame at width 300 gets 1334 * 300 / 750 = 533 rows, rounded down.
    int thumbHeight = first.width > 0 ? first.height * thumbWidth / first.width : thumbWidth;
    int columns = std::min<int>(kColumns, static_cast<int>(snapshots.size()));
    // Rounds up: 5 snapshots in 4 columns give (5 + 3) / 4 = 2 rows.
    int rows = (static_cast<int>(snapshots.size()) + columns - 1) / columns;
    sheet = host_side::blankImage(kGap + columns * (thumbWidth + kGap),
                                  kGap + rows * (thumbHeight + kLabelHeight + kGap), 232, 232, 232);

    stage::FontDefinition font;
    font.fontSize = 18.f;
    font.fillColor = {40, 40, 40};
    for (size_t i = 0; i < snapshots.size(); ++i) {
        int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        int x = kGap + col * (thumbWidth + kGap);
        int y = kGap + row * (thumbHeight + kLabelHeight + kGap);
        const stage::Image& frame = snapshots[i].frame;
        if (frame.width > 0 && frame.height > 0)
            blitScaled(frame, sheet, x, y, thumbWidth, thumbHeight);
        stage::TextBitmap label = stage::renderText(snapshots[i].label, font);
        host_side::blitText(label, sheet, x + (thumbWidth - label.width) / 2, y + thumbHeight + 6);
    }
    return sheet;
}

}  // namespace render_tool
