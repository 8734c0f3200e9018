// Checks shared by the fuzz targets: a broken promise ends the run with a message.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "forms/Exceptions.h"
#include "forms/graphics/Raster.h"

namespace forms::fuzz {

[[noreturn]] inline void Violated(const char* what) {
  std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
  std::abort();
}

inline void Expect(bool condition, const char* what) {
  if (!condition) Violated(what);
}

// What every decoder promises about the raster it returns.
inline void CheckRaster(const Raster& raster) {
  Expect(raster.width > 0 && raster.height > 0, "a decoded raster has a positive size");
  const auto pixels = static_cast<std::int64_t>(raster.width) * raster.height;
  Expect(pixels <= kMaxPicturePixels, "a decoded raster stays within the pixel limit");
  Expect(raster.pixels.size() == static_cast<std::size_t>(pixels),
         "a decoded raster holds width x height pixels");
  if (raster.hasAlpha) return;
  for (const std::uint32_t pixel : raster.pixels) {
    Expect(pixel >> 24 == 0xFF, "a raster without alpha is opaque");
  }
}

// Runs a decoder: a raster that keeps the promises, or EInvalidGraphic. Any other exception
// escapes and ends the run, as an uncaught exception would end the program.
template <typename Decode, typename Check>
void DecodeChecked(const Decode& decode, const Check& check) {
  try {
    const Raster raster = decode();
    CheckRaster(raster);
    check(raster);
  } catch (const EInvalidGraphic&) {
  }
}

template <typename Decode>
void DecodeChecked(const Decode& decode) {
  DecodeChecked(decode, [](const Raster&) {});
}

}  // namespace forms::fuzz
