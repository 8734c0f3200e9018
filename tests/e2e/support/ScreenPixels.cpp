// Root-window pixel reads through XGetImage, converted by the visual's channel masks.
#include "support/ScreenPixels.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace forms::e2e {
namespace {

// Reads pixels back from the root window and cuts each colour channel out of the raw value with
// the masks the returned image carries. PixelAt fetches a 1x1 image, and WaitForPixels calls it
// for every expected point on every poll; WaitForAreaShowing fetches its whole rectangle in one
// request and scans that copy. Both waits keep their findings in variables outside the polling
// lambda, so the failure text describes the last poll. A null image throws instead of counting as
// a mismatch.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no lowest set bit: countr_zero would return the type's full width, and
  // shifting by that is undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long max = mask >> shift;
  // Stretches the channel's own range to 0..255, rounding down. With mask 0xf800 the shift is 11
  // and max is 31, so a value of 16 becomes 16 * 255 / 31 = 131; an 8-bit channel comes through
  // unchanged.
  return static_cast<std::uint8_t>(value * 255 / max);
}

struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

}  // namespace

Rgb PixelAt(const XConnection& x, Point at) {
  std::unique_ptr<XImage, ImageDestroyer> image(
      XGetImage(x.get(), x.Root(), at.x, at.y, 1, 1, AllPlanes, ZPixmap));
  if (!image) {
    throw std::runtime_error("XGetImage failed at " + std::to_string(at.x) + "," +
                             std::to_string(at.y));
  }
  const unsigned long pixel = XGetPixel(image.get(), 0, 0);
  return Rgb{Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
             Channel(pixel, image->blue_mask)};
}

::testing::AssertionResult WaitForPixels(const XConnection& x,
                                         const std::vector<ExpectedPixel>& expected, int tolerance,
                                         Millis timeout) {
  std::vector<Rgb> seen(expected.size());
  const bool matched = PollUntil(timeout, [&] {
    bool all = true;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Read even after an earlier point has failed, so that `seen` is complete for the failure
      // message.
      seen[i] = PixelAt(x, expected[i].at);
      all = all && Near(seen[i], expected[i].colour, tolerance);
    }
    return all;
  });
  if (matched) return ::testing::AssertionSuccess();
  std::ostringstream out;
  out << "screen pixels did not match (tolerance " << tolerance << "):\n";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    out << "  " << expected[i].where << " (" << expected[i].at.x << "," << expected[i].at.y
        << "): expected " << expected[i].colour.ToString() << ", saw " << seen[i].ToString()
        << (Near(seen[i], expected[i].colour, tolerance) ? "" : "  <-- differs") << "\n";
  }
  return ::testing::AssertionFailure() << out.str();
}

::testing::AssertionResult WaitForAreaShowing(const XConnection& x, const Rect& area, Rgb colour,
                                              Millis timeout) {
  long differing = 0;
  int left = area.x + area.width, top = area.y + area.height, right = area.x - 1,
      bottom = area.y - 1;
  std::optional<Rgb> example;
  const bool shown = PollUntil(timeout, [&] {
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(x.get(), x.Root(), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap));
    if (!image) throw std::runtime_error("XGetImage failed for " + area.ToString());
    differing = 0;
    // The box starts inside out, so the first differing pixel sets all four sides: with x = 10 and
    // width 5, left is 15 and right 9, and a hit in column 2 makes both 12. Resetting it on each
    // poll keeps earlier captures out of the report.
    left = area.x + area.width, top = area.y + area.height, right = area.x - 1, bottom = area.y - 1;
    for (int row = 0; row < area.height; ++row) {
      for (int column = 0; column < area.width; ++column) {
        const unsigned long pixel = XGetPixel(image.get(), column, row);
        const Rgb seen{Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                       Channel(pixel, image->blue_mask)};
        if (seen == colour) continue;
        if (differing++ == 0) example = seen;
        // Image columns and rows count from the area's corner; adding area.x and area.y gives root
        // coordinates again.
        left = std::min(left, area.x + column);
        right = std::max(right, area.x + column);
        top = std::min(top, area.y + row);
        bottom = std::max(bottom, area.y + row);
      }
    }
    return differing == 0;
  });
  if (shown) return ::testing::AssertionSuccess();
  const double share =
      100.0 * static_cast<double>(differing) / (static_cast<double>(area.width) * area.height);
  return ::testing::AssertionFailure()
         << area.ToString() << " should show " << colour.ToString() << " everywhere, but "
         << differing << " pixels (" << share << " %) show something else (one is "
         << example.value_or(Rgb{}).ToString() << ") within "
         << Rect{left, top, right - left + 1, bottom - top + 1}.ToString();
}

std::vector<ExpectedPixel> UniformPixels(int width, int height, Rgb colour) {
  // The inset is a fiftieth of each side: 1000 x 500 gives 20 and 10, so the top-right point is
  // (979, 10). Below 50 it is 0.
  const int dx = width / 50;
  const int dy = height / 50;
  return {
      {{dx, dy}, colour, "top-left corner"},
      {{width - 1 - dx, dy}, colour, "top-right corner"},
      {{dx, height - 1 - dy}, colour, "bottom-left corner"},
      {{width - 1 - dx, height - 1 - dy}, colour, "bottom-right corner"},
      {{width / 2, height / 2}, colour, "centre"},
      {{0, 0}, colour, "origin pixel"},
      {{width - 1, height - 1}, colour, "last pixel"},
  };
}

}  // namespace forms::e2e
