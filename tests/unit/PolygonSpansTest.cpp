// The scan conversion of filled polygons: each run holds exactly the pixels whose centre lies
// inside by the fill rule, within the clip, whatever the polygons (crossing, touching,
// degenerate, far outside the clip).
#include "forms/graphics/PolygonSpans.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace forms {
namespace {

// Whether the centre of pixel (x, y) lies inside, by the crossings of a ray to its right, in
// exact integer arithmetic (a centre on an edge belongs to the run on its right).
bool CentreInside(const std::vector<TPoint>& points, const std::vector<int>& counts, TFillMode mode,
                  int x, int y) {
  const double py = y + 0.5;
  int winding = 0, crossings = 0;
  std::size_t start = 0;
  for (const int count : counts) {
    for (int i = 0; i < count; ++i) {
      const TPoint a = points[start + i], b = points[start + (i + 1) % count];
      if ((a.y <= py) == (b.y <= py)) continue;
      // The crossing's x, doubled and times the edge's height d, against the centre's.
      const std::int64_t d = b.y - a.y;
      const std::int64_t crossing = 2 * std::int64_t{a.x} * d + (2 * std::int64_t{y} + 1 - 2 * a.y) * (b.x - a.x);
      const std::int64_t centre = (2 * std::int64_t{x} + 1) * d;
      if (d > 0 ? crossing <= centre : crossing >= centre) continue;  // not right of the centre
      ++crossings;
      winding += a.y < b.y ? 1 : -1;
    }
    start += static_cast<std::size_t>(count);
  }
  return mode == TFillMode::Winding ? winding != 0 : crossings % 2 == 1;
}

// Which pixels of `clip` the runs cover; fails on a run outside the clip or covered twice.
std::vector<bool> Covered(const std::vector<TPoint>& points, const std::vector<int>& counts,
                          TFillMode mode, const TRect& clip) {
  std::vector<bool> covered(std::size_t(clip.Width()) * clip.Height(), false);
  int lastRow = clip.top - 1;
  ScanPolygons(points, counts, mode, clip, [&](int y, int left, int right) {
    EXPECT_GE(y, lastRow) << "rows from the top down";
    lastRow = y;
    ASSERT_TRUE(y >= clip.top && y < clip.bottom && left >= clip.left && right <= clip.right &&
                left < right)
        << y << ": " << left << ".." << right;
    for (int x = left; x < right; ++x) {
      const std::size_t at = std::size_t(y - clip.top) * clip.Width() + (x - clip.left);
      EXPECT_FALSE(covered[at]) << "pixel " << x << "," << y << " in two runs";
      covered[at] = true;
    }
  });
  return covered;
}

void ExpectCentresInside(const std::vector<TPoint>& points, const std::vector<int>& counts,
                         TFillMode mode, const TRect& clip) {
  const auto covered = Covered(points, counts, mode, clip);
  int wrong = 0;
  for (int y = clip.top; y < clip.bottom; ++y) {
    for (int x = clip.left; x < clip.right; ++x) {
      const bool inside = CentreInside(points, counts, mode, x, y);
      if (covered[std::size_t(y - clip.top) * clip.Width() + (x - clip.left)] != inside &&
          ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " left out" : " filled");
      }
    }
  }
}

TEST(PolygonSpansTest, RunsHoldThePixelsWhoseCentreIsInside) {
  struct Case {
    const char* name;
    std::vector<TPoint> points;
    std::vector<int> counts;
  };
  const std::vector<Case> cases = {
      {"square", {{2, 2}, {12, 2}, {12, 9}, {2, 9}}, {4}},
      {"self-crossing star", {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}}, {5}},
      {"square with a hole, both drawn the same way",
       {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {20, 10}, {20, 20}, {10, 20}},
       {4, 4}},
      {"zigzag", {{0, 0}, {4, 39}, {8, 0}, {12, 39}, {16, 0}, {20, 39}, {24, 0}, {24, 40}, {0, 40}},
       {9}},
      {"far outside the clip", {{-100000, -5}, {100000, 3}, {5, 100000}}, {3}},
      {"degenerate: a line and a point", {{1, 1}, {30, 30}, {5, 5}, {5, 5}}, {2, 2}},
  };
  for (const Case& c : cases) {
    for (const TFillMode mode : {TFillMode::Alternate, TFillMode::Winding}) {
      SCOPED_TRACE(std::string(c.name) + (mode == TFillMode::Winding ? ", winding" : ", alternate"));
      ExpectCentresInside(c.points, c.counts, mode, {0, 0, 41, 41});
      ExpectCentresInside(c.points, c.counts, mode, {7, 5, 23, 19});
    }
  }
}

TEST(PolygonSpansTest, RandomPolygonsWhoseEdgesCrossOftenAreFilledByTheirRule) {
  std::mt19937 random(31);
  std::uniform_int_distribution<int> coordinate(-10, 70);
  for (int round = 0; round < 40; ++round) {
    std::vector<TPoint> points(3 + round % 37);
    for (TPoint& p : points) p = {coordinate(random), coordinate(random)};
    const std::vector<int> counts = {static_cast<int>(points.size())};
    for (const TFillMode mode : {TFillMode::Alternate, TFillMode::Winding}) {
      SCOPED_TRACE(round);
      ExpectCentresInside(points, counts, mode, {0, 0, 60, 60});
    }
  }
}

TEST(PolygonSpansTest, EdgeRowsCountTheRowsEachEdgeCrossesInsideTheClip) {
  const std::vector<TPoint> zigzag = {{0, 0}, {10, 100}, {20, 0}, {30, 100}};
  const std::vector<int> counts = {4};
  EXPECT_EQ(EdgeRows(zigzag, counts, {0, 0, 100, 100}), 4 * 100);
  EXPECT_EQ(EdgeRows(zigzag, counts, {0, 40, 100, 50}), 4 * 10);
  const std::vector<TPoint> flat = {{0, 5}, {50, 5}, {50, 8}};
  EXPECT_EQ(EdgeRows(flat, std::vector<int>{3}, {0, 0, 100, 100}), 3 + 3);
  EXPECT_EQ(EdgeRows(zigzag, counts, {0, 200, 100, 300}), 0);
}

}  // namespace
}  // namespace forms
