// Filled polygons as runs of pixels, row by row: a scan conversion whose cost is the rows each
// edge spans (and, per row, the sorting of the edges that cross it), whatever the shape. A
// toolkit's own fill of a polygon with thousands of edges crossing every row can take minutes
// (it keeps each row's crossings in a list searched from its start).
#pragma once

#include <functional>
#include <span>

#include "forms/Types.h"
#include "forms/graphics/Canvas.h"

namespace forms {

// Calls `run(y, left, right)` for every run [left, right) of row y inside the polygons (each
// of `counts` points in turn, closed) by `mode`, within `clip`, from the top row down. A
// pixel is inside when its centre is, as the toolkits' plain (not smoothed) fills decide.
void ScanPolygons(std::span<const TPoint> points, std::span<const int> counts, TFillMode mode,
                  const TRect& clip, const std::function<void(int y, int left, int right)>& run);

// The crossings of edges and rows `ScanPolygons` works through within `clip`: what a fill of
// these polygons costs beyond its pixels.
std::int64_t EdgeRows(std::span<const TPoint> points, std::span<const int> counts,
                      const TRect& clip);

}  // namespace forms
