// Decoding a 24-megapixel photo: in full, and at the scale that still covers a 1920x1080
// screen, for baseline and progressive JPEG files; a 24-bit bitmap of the same photo averaged
// into the screen's size a row at a time.
#include <benchmark/benchmark.h>

#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/JpegDecoder.h"
#include "support/BmpWriter.h"
#include "support/JpegWriter.h"

namespace {

const std::vector<std::uint8_t>& Photo(bool progressive) {
  static const auto baseline = forms::test::WriteJpeg(
      6000, 4000, forms::test::PhotoLike(6000, 4000), {.progressive = false});
  static const auto progressiveFile =
      forms::test::WriteJpeg(6000, 4000, forms::test::PhotoLike(6000, 4000), {.progressive = true});
  return progressive ? progressiveFile : baseline;
}

void DecodeJpeg(benchmark::State& state) {
  const bool progressive = state.range(0) != 0;
  const forms::Size cover = state.range(1) != 0 ? forms::Size{1920, 1080} : forms::Size{};
  const auto& file = Photo(progressive);
  for (auto _ : state) {
    const forms::Raster raster = forms::DecodeJpeg(file, cover);
    benchmark::DoNotOptimize(raster.pixels.data());
    state.counters["width"] = raster.width;
  }
}

BENCHMARK(DecodeJpeg)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"progressive", "cover1080p"})
    ->Unit(benchmark::kMillisecond);

const std::vector<std::uint8_t>& PhotoBitmap() {
  static const auto file = [] {
    forms::Raster photo = forms::MakeRaster(6000, 4000);
    const forms::test::PixelSource pixel = forms::test::PhotoLike(6000, 4000);
    for (int y = 0; y < photo.height; ++y) {
      for (int x = 0; x < photo.width; ++x) photo.At(x, y) = pixel(x, y);
    }
    return forms::test::WriteBmp24(photo);
  }();
  return file;
}

void DecodeBmpToScreen(benchmark::State& state) {
  const auto& file = PhotoBitmap();
  for (auto _ : state) {
    forms::MemoryBytes bytes(file, "bitmap");
    const forms::ShrunkPicture picture = forms::DecodeBmp(bytes, {1920, 1080});
    benchmark::DoNotOptimize(picture.raster.pixels.data());
  }
}

BENCHMARK(DecodeBmpToScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
