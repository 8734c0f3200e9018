// BMP writer for the end-to-end pictures.
#include "support/TestBmp.h"

#include <cstdint>

namespace forms::e2e {
namespace {

// Builds a BMP file in memory: MakeBmp24 appends the header fields through PutLe, low byte first
// on any host, then asks its callback for each pixel. The order and widths of the PutLe calls are
// the file's layout.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string MakeBmp24(int width, int height, const std::function<Rgb(int, int)>& pixel) {
  // Rows are padded to a multiple of four bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
  const std::uint32_t row_bytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t image_bytes = row_bytes * static_cast<std::uint32_t>(height);
  std::string out;
  out += "BM";
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels.
  PutLe(out, 54 + image_bytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width), 4);
  PutLe(out, static_cast<std::uint32_t>(height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);  // BI_RGB
  PutLe(out, image_bytes, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    std::uint32_t written = 0;
    for (int x = 0; x < width; ++x, written += 3) {
      const Rgb colour = pixel(x, y);
      out.push_back(static_cast<char>(colour.b));
      out.push_back(static_cast<char>(colour.g));
      out.push_back(static_cast<char>(colour.r));
    }
    for (; written < row_bytes; ++written) out.push_back('\0');
  }
  return out;
}

Rgb QuadrantColour(int x, int y, int width, int height) {
  // With an odd size the middle column and row fall right and bottom: width 5 splits at x = 2.
  const bool right = x >= width / 2;
  const bool bottom = y >= height / 2;
  if (!bottom) return right ? kGreen : kRed;
  return right ? kYellow : kBlue;
}

}  // namespace forms::e2e
