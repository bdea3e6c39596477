/*
 * Checks packDrawings, which returns one offset per box, by moving the boxes and measuring the
 * result. packingFault tests the promise itself, pair by pair, and returns a text so that a
 * failure names the boxes concerned. extentOf measures the whole drawing for the tests that expect
 * a certain size or place. It indexes both vectors together, so packingFault has to confirm their
 * equal length first.
 */
#include <sorvel/DrawingPacking.h>

#include <Generators.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace svl::test {
namespace {

/// Why the moved boxes break the packing's promise (in the quadrant, `gap` apart), empty when
/// they keep it. Pairwise, as the promise is stated.
std::string packingFault(const std::vector<DrawingBox>& boxes,
                         const std::vector<GridPoint>& offsets, std::int64_t gap) {
    // This comes first because the loop below indexes offsets by box number.
    if (offsets.size() != boxes.size()) {
        return "one offset per box expected";
    }
    std::vector<DrawingBox> moved;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const DrawingBox& b = boxes[i];
        const GridPoint& d = offsets[i];
        moved.push_back({b.minX + d.x, b.minY + d.y, b.maxX + d.x, b.maxY + d.y});
        if (moved.back().minX < 0 || moved.back().minY < 0) {
            return "box " + std::to_string(i) + " leaves the quadrant";
        }
    }
    for (std::size_t i = 0; i < moved.size(); ++i) {
        for (std::size_t j = i + 1; j < moved.size(); ++j) {
            const DrawingBox& p = moved[i];
            const DrawingBox& q = moved[j];
            // Distance along one axis is enough. With a gap of 10, a box ending at 90 and one
            // starting at 100 just pass, since 90 + 10 <= 100.
            const bool isApart = p.maxX + gap <= q.minX || q.maxX + gap <= p.minX ||
                                 p.maxY + gap <= q.minY || q.maxY + gap <= p.minY;
            if (!isApart) {
                return "boxes " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
            }
        }
    }
    return "";
}

// Two opposite corners per box are enough for the extent of axis-parallel boxes, also when a box
// is a single point.
DrawingBox extentOf(const std::vector<DrawingBox>& boxes, const std::vector<GridPoint>& offsets) {
    std::vector<GridPoint> corners;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        corners.push_back({boxes[i].minX + offsets[i].x, boxes[i].minY + offsets[i].y});
        corners.push_back({boxes[i].maxX + offsets[i].x, boxes[i].maxY + offsets[i].y});
    }
    return boxOf(corners);
}

TEST(DrawingPacking, RandomBoxesNeverOverlapAndStayNearSquare) {
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        auto rng = makeRng(seed);
        // The count may be 0 and the gap may be 0, so both limits occur among the seeds.
        const auto count = static_cast<std::size_t>(uniformBelow(rng, 40));
        const auto gap = static_cast<std::int64_t>(uniformBelow(rng, 12));
        std::vector<DrawingBox> boxes;
        for (std::size_t i = 0; i < count; ++i) {
            // Boxes anywhere, a few of them single points or lines.
            const auto x = static_cast<std::int64_t>(uniformBelow(rng, 1000)) - 500;
            const auto y = static_cast<std::int64_t>(uniformBelow(rng, 1000)) - 500;
            // One draw in four forces the width to zero. The height is drawn separately, so
            // roughly one box in sixteen is a single point.
            const auto w =
                static_cast<std::int64_t>(uniformBelow(rng, 4) == 0 ? 0 : uniformBelow(rng, 300));
            const auto h =
                static_cast<std::int64_t>(uniformBelow(rng, 4) == 0 ? 0 : uniformBelow(rng, 300));
            boxes.push_back({x, y, x + w, y + h});
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<GridPoint> offsets = packDrawings(boxes, gap);
        // A gap of 0 is still held to a distance of 1: boxes may not even share a border point,
        // which the plain comparison with 0 would let through.
        ASSERT_EQ(packingFault(boxes, offsets, std::max<std::int64_t>(gap, 1)), "");
        // The same input must give the same offsets on a second call.
        EXPECT_EQ(offsets, packDrawings(boxes, gap));
    }
}

TEST(DrawingPacking, ManyEqualBoxesMakeASquare) {
    const std::vector<DrawingBox> boxes(100, DrawingBox{0, 0, 90, 90});
    const std::vector<GridPoint> offsets = packDrawings(boxes, 10);
    ASSERT_EQ(packingFault(boxes, offsets, 10), "");
    const DrawingBox all = extentOf(boxes, offsets);
    // Ten boxes of 90 with nine gaps of 10 between them make 900 + 90 = 990, so this size in both
    // directions means ten rows of ten.
    EXPECT_EQ(all.maxX - all.minX, 990);
    EXPECT_EQ(all.maxY - all.minY, 990);
}

TEST(DrawingPacking, TheLargestSitsTopLeftAndIsolatedNodesFormAGridBelow) {
    // Box 2 is 200 by 200 and starts at x = -7, so it needs an x offset of 7 to reach the left
    // border.
    std::vector<DrawingBox> boxes = {{5, 5, 5, 5}, {0, 0, 40, 30}, {-7, 3, 193, 203}};
    for (int i = 0; i < 24; ++i) {
        boxes.push_back({0, 0, 0, 0});
    }
    const std::vector<GridPoint> offsets = packDrawings(boxes, 20);
    ASSERT_EQ(packingFault(boxes, offsets, 20), "");
    const DrawingBox all = extentOf(boxes, offsets);
    EXPECT_EQ(all.minX, 0);
    EXPECT_EQ(all.minY, 0);
    // The tallest box touches the top left corner.
    EXPECT_EQ(boxes[2].minX + offsets[2].x, 0);
    // Larger y is higher up, so the top edge is maxY.
    EXPECT_EQ(boxes[2].maxY + offsets[2].y, all.maxY);
    // Points: rows `gap` apart, below everything else, each row starting at the left.
    std::vector<GridPoint> points;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Boxes 1 and 2 are the only ones with an area; the other 25 are points.
        if (i != 1 && i != 2) {
            points.push_back({boxes[i].minX + offsets[i].x, boxes[i].minY + offsets[i].y});
        }
    }
    const DrawingBox grid = boxOf(points);
    EXPECT_LT(grid.maxY, boxes[1].minY + offsets[1].y);
    EXPECT_EQ(grid.minX, 0);
    for (const GridPoint& p : points) {
        EXPECT_EQ(p.x % 20, 0);
        // Rows are counted down from the highest one, because the lowest need not lie at a
        // multiple of the gap above zero.
        EXPECT_EQ((grid.maxY - p.y) % 20, 0);
    }
}

TEST(DrawingPacking, NoBoxesGiveNoOffsets) {
    EXPECT_TRUE(packDrawings({}, 5).empty());
    // A lone point at (3, 4) has to land on the origin, which takes the offset (-3, -4).
    EXPECT_EQ(packDrawings({{3, 4, 3, 4}}, 0), (std::vector<GridPoint>{{-3, -4}}));
}

} // namespace
} // namespace svl::test
