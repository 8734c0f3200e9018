// An active-edge scan conversion: edges sorted by their first row, each row's crossings sorted
// and walked with the winding count.
#include "forms/graphics/PolygonSpans.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace forms {
namespace {

struct Edge {
  int firstRow;  // the rows whose pixel centres the edge crosses: [firstRow, endRow)
  int endRow;
  double x0, y0, dx, dy;  // the top end, and the way to the bottom one
  int winding;           // +1 going down, -1 going up
};

// The rows [first, end) whose centre line y + 0.5 lies in [top, bottom), clipped.
std::pair<int, int> RowsCrossed(int top, int bottom, const TRect& clip) {
  return {std::max(top, clip.top), std::min(bottom, clip.bottom)};
}

template <class Visit>
void ForEachEdge(std::span<const TPoint> points, std::span<const int> counts, Visit visit) {
  std::size_t start = 0;
  for (const int count : counts) {
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    if (start + n > points.size()) break;
    for (std::size_t i = 0; i < n; ++i) {
      visit(points[start + i], points[start + (i + 1) % n]);
    }
    start += n;
  }
}

}  // namespace

std::int64_t EdgeRows(std::span<const TPoint> points, std::span<const int> counts,
                      const TRect& clip) {
  std::int64_t rows = 0;
  ForEachEdge(points, counts, [&](TPoint a, TPoint b) {
    const auto [first, end] = RowsCrossed(std::min(a.y, b.y), std::max(a.y, b.y), clip);
    if (end > first) rows += end - first;
  });
  return rows;
}

void ScanPolygons(std::span<const TPoint> points, std::span<const int> counts, TFillMode mode,
                  const TRect& clip, const std::function<void(int y, int left, int right)>& run) {
  if (clip.Width() <= 0 || clip.Height() <= 0) return;
  std::vector<Edge> edges;
  ForEachEdge(points, counts, [&](TPoint a, TPoint b) {
    if (a.y == b.y) return;  // a horizontal edge crosses no row's centre line
    const bool down = a.y < b.y;
    const TPoint top = down ? a : b, bottom = down ? b : a;
    const auto [first, end] = RowsCrossed(top.y, bottom.y, clip);
    if (end <= first) return;
    edges.push_back({first, end, double(top.x), double(top.y), double(bottom.x - top.x),
                     double(bottom.y - top.y), down ? 1 : -1});
  });
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return a.firstRow < b.firstRow; });
  // The edges crossing the row, kept in the order of their crossings: from one row to the next
  // that order changes only where edges cross, so sorting it again is cheap.
  struct Crossing {
    double x, x0, y0, dx, dy;
    int endRow, winding;
    // Divided last: a crossing exactly between two pixels comes out exact.
    double At(double centre) const { return x0 + (centre - y0) * dx / dy; }
  };
  std::vector<Crossing> active;
  std::size_t next = 0;
  int y = edges.empty() ? clip.bottom : edges.front().firstRow;
  while (y < clip.bottom && (next < edges.size() || !active.empty())) {
    if (active.empty() && edges[next].firstRow > y) y = edges[next].firstRow;
    std::erase_if(active, [y](const Crossing& c) { return c.endRow <= y; });
    const double centre = y + 0.5;
    // Each crossing anew from its edge's end: edges that meet stay in the same order.
    for (Crossing& c : active) c.x = c.At(centre);
    while (next < edges.size() && edges[next].firstRow == y) {
      const Edge& e = edges[next++];
      Crossing c{0, e.x0, e.y0, e.dx, e.dy, e.endRow, e.winding};
      c.x = c.At(centre);
      active.push_back(c);
    }
    // Insertion sort while few crossings move; a row where many edges cross is sorted anew.
    std::size_t moves = 0;
    const std::size_t mostMoves = 8 * active.size() + 64;
    for (std::size_t i = 1; i < active.size() && moves <= mostMoves; ++i) {
      for (std::size_t j = i; j > 0 && active[j].x < active[j - 1].x; --j, ++moves) {
        std::swap(active[j], active[j - 1]);
      }
    }
    if (moves > mostMoves) {
      std::sort(active.begin(), active.end(),
                [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    }
    int winding = 0;
    int runLeft = 0, runRight = 0;
    bool open = false;
    for (std::size_t i = 0; i + 1 < active.size(); ++i) {
      winding += active[i].winding;
      const bool inside = mode == TFillMode::Winding ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      // Pixels whose centre x + 0.5 lies in [x_i, x_i+1).
      const double from = std::ceil(active[i].x - 0.5);
      const double to = std::ceil(active[i + 1].x - 0.5);
      const int left = static_cast<int>(std::clamp<double>(from, clip.left, clip.right));
      const int right = static_cast<int>(std::clamp<double>(to, clip.left, clip.right));
      if (right <= left) continue;
      if (open && left <= runRight) {
        runRight = std::max(runRight, right);
        continue;
      }
      if (open) run(y, runLeft, runRight);
      runLeft = left, runRight = right, open = true;
    }
    if (open) run(y, runLeft, runRight);
    ++y;
  }
}

}  // namespace forms
