// Compares two frames of the same size where one may be the other resampled at a fraction of a pixel (a
// picture of a subtree drawn again at a fractional position or scale): a pixel of `drawn` counts as the same
// when each of its channels lies within the range of that channel over the 3 × 3 pixels around it in
// `reference`, widened by `slack` levels. Hard edges moved by less than a pixel pass; a changed picture
// (other text, another colour) does not.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace family::testing {

struct NearbyDifference {
    size_t outliers = 0;  // pixels outside the range around them
    int worst = 0;        // the largest distance of a channel from its range
};

inline NearbyDifference compareNearby(const std::vector<uint8_t>& drawn,
                                      const std::vector<uint8_t>& reference, int width, int height,
                                      int slack) {
    NearbyDifference result;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int pixelWorst = 0;
            for (int c = 0; c < 4; ++c) {
                int lo = 255;
                int hi = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(x + dx, 0, width - 1);
                        const int ny = std::clamp(y + dy, 0, height - 1);
                        const int v = reference[(static_cast<size_t>(ny) * static_cast<size_t>(width) +
                                                 static_cast<size_t>(nx)) *
                                                    4 +
                                                static_cast<size_t>(c)];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                }
                const int v =
                    drawn[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 +
                          static_cast<size_t>(c)];
                pixelWorst = std::max({pixelWorst, lo - v, v - hi});
            }
            if (pixelWorst > slack)
                ++result.outliers;
            result.worst = std::max(result.worst, pixelWorst);
        }
    }
    return result;
}

// Pixels of `drawn` with a channel more than `levels` from `reference`'s (frames of the same size).
inline size_t pixelsOff(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& reference,
                        int levels) {
    size_t off = 0;
    for (size_t i = 0; i + 3 < drawn.size() && i + 3 < reference.size(); i += 4) {
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(drawn[i + c] - reference[i + c]) > levels) {
                ++off;
                break;
            }
        }
    }
    return off;
}

}  // namespace family::testing
