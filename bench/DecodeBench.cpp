// Decoding a 24-megapixel photo: in full, and at the scale that still covers a 1920x1080
// screen, for baseline and progressive files.
#include <benchmark/benchmark.h>

#include "forms/graphics/codecs/JpegDecoder.h"
#include "support/JpegWriter.h"

namespace {

const std::vector<std::uint8_t>& Photo(bool progressive) {
  static const auto baseline = forms::test::WriteJpeg(
      6000, 4000, forms::test::PhotoLike(6000, 4000), {.progressive = false});
  static const auto progressiveFile = forms::test::WriteJpeg(
      6000, 4000, forms::test::PhotoLike(6000, 4000), {.progressive = true});
  return progressive ? progressiveFile : baseline;
}

void DecodeJpeg(benchmark::State& state) {
  const bool progressive = state.range(0) != 0;
  const forms::Size cover =
      state.range(1) != 0 ? forms::Size{1920, 1080} : forms::Size{};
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

}  // namespace

BENCHMARK_MAIN();
