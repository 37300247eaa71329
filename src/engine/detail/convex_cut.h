// Triangles of a convex polygon of n corners (n - 2 of them): one across the middle, then each arc halved
// again and again, so most of the area is in a few large triangles and only the ones along the rim are
// thin. A fan from one corner would give long thin triangles that each cross many pixel blocks and tiles
// for the few pixels they cover, which a tiling rasteriser pays for.
#pragma once

#include <cstddef>

namespace stage {

// Calls triangle(i, j, k) with corner indices (0 .. n - 1) for each triangle, in the polygon's winding.
template <class Triangle>
void cutConvex(size_t n, Triangle&& triangle) {
    if (n < 3)
        return;
    const size_t a = n / 3;
    const size_t b = 2 * n / 3;
    triangle(size_t{0}, a, b);
    size_t arcs[64][2];  // open arcs, at most about log2(n) of them per third
    size_t open = 0;
    auto push = [&](size_t from, size_t to) {
        if (to - from >= 2) {
            arcs[open][0] = from;
            arcs[open++][1] = to;
        }
    };
    push(0, a);
    push(a, b);
    push(b, n);
    while (open > 0) {
        const size_t from = arcs[--open][0];
        const size_t to = arcs[open][1];
        const size_t mid = (from + to) / 2;
        triangle(from, mid, to % n);
        push(from, mid);
        push(mid, to);
    }
}

}  // namespace stage
