// Shelf packing, next fit in order of decreasing height: each shelf is as tall as its first
// box, and a box that does not fit beside the last one opens the next shelf. With the boxes
// sorted, the shelves waste at most the height of one box per shelf, and the whole takes
// O(k log k). The shelf width decides the shape; a few widths around the square root of the
// total area are tried and the one whose result comes closest to a square is kept.

#include <sorvel/DrawingPacking.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace svl {
namespace {

struct Extent {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

bool isPoint(const DrawingBox& b) {
    return b.minX == b.maxX && b.minY == b.maxY;
}

/// Walks the boxes in `order` through shelves of width `shelfWidth`: `place(i, x, depth)` gets
/// each box's left edge and the depth of its shelf's top below the first shelf's top. Returns
/// the extent of the whole.
template <typename Place>
Extent shelve(const std::vector<DrawingBox>& boxes, const std::vector<std::size_t>& order,
              std::int64_t shelfWidth, std::int64_t gap, Place&& place) {
    Extent all;
    std::int64_t x = 0;
    std::int64_t depth = 0;
    std::int64_t shelfHeight = 0;
    bool isShelfEmpty = true;
    bool isInPointShelf = false;
    for (std::size_t i : order) {
        const DrawingBox& b = boxes[i];
        const std::int64_t w = b.maxX - b.minX;
        const std::int64_t h = b.maxY - b.minY;
        // Isolated nodes form a grid of their own instead of filling the last shelf's gaps.
        const bool opensPointShelf = isPoint(b) && !isInPointShelf;
        if (!isShelfEmpty && (x + w > shelfWidth || opensPointShelf)) {
            depth += shelfHeight + gap;
            x = 0;
            shelfHeight = 0;
            isShelfEmpty = true;
        }
        isInPointShelf = isInPointShelf || isPoint(b);
        place(i, x, depth);
        all.width = std::max(all.width, x + w);
        shelfHeight = std::max(shelfHeight, h);
        all.height = std::max(all.height, depth + shelfHeight);
        x += w + gap;
        isShelfEmpty = false;
    }
    return all;
}

} // namespace

DrawingBox boxOf(const std::vector<GridPoint>& points) {
    if (points.empty()) {
        return {};
    }
    DrawingBox b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const GridPoint& p : points) {
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

std::vector<GridPoint> packDrawings(const std::vector<DrawingBox>& boxes, std::int64_t gap) {
    gap = std::max<std::int64_t>(gap, 1);
    std::vector<std::size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const DrawingBox& p = boxes[a];
        const DrawingBox& q = boxes[b];
        if (isPoint(p) != isPoint(q)) {
            return isPoint(q);
        }
        const std::int64_t hp = p.maxY - p.minY;
        const std::int64_t hq = q.maxY - q.minY;
        if (hp != hq) {
            return hp > hq;
        }
        const std::int64_t wp = p.maxX - p.minX;
        const std::int64_t wq = q.maxX - q.minX;
        return wp != wq ? wp > wq : a < b;
    });

    double area = 0;
    std::int64_t widest = 0;
    for (const DrawingBox& b : boxes) {
        const std::int64_t w = b.maxX - b.minX;
        area += static_cast<double>(w + gap) * static_cast<double>(b.maxY - b.minY + gap);
        widest = std::max(widest, w);
    }
    const double side = std::sqrt(area);
    auto ignore = [](std::size_t, std::int64_t, std::int64_t) {};
    std::int64_t bestWidth = widest;
    std::int64_t bestSide = -1;
    double bestArea = 0;
    for (int step = 0; step <= 12; ++step) {
        const double factor = 0.6 + 0.1 * step;
        const auto width = std::max(widest, static_cast<std::int64_t>(std::ceil(side * factor)));
        const Extent e = shelve(boxes, order, width, gap, ignore);
        const std::int64_t enclosing = std::max(e.width, e.height);
        const double a = static_cast<double>(e.width) * static_cast<double>(e.height);
        if (bestSide < 0 || enclosing < bestSide || (enclosing == bestSide && a < bestArea)) {
            bestWidth = width;
            bestSide = enclosing;
            bestArea = a;
        }
    }

    // Depths grow downwards and y upwards: the first shelf goes on top.
    std::vector<GridPoint> left(boxes.size());
    const Extent all = shelve(boxes, order, bestWidth, gap,
                              [&](std::size_t i, std::int64_t x, std::int64_t depth) {
                                  left[i] = {x, depth};
                              });
    std::vector<GridPoint> offsets(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        offsets[i] = {left[i].x - boxes[i].minX, all.height - left[i].y - boxes[i].maxY};
    }
    return offsets;
}

} // namespace svl
