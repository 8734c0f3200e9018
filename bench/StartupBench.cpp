// Start-up speed as a user sees it: the time from launch to the first frame that shows the
// cover, every frame shown before it, and the peak memory by then, for the program in each
// display mode and with 24-megapixel pictures, against a bare X window, a bare Qt window and
// djpeg's decode at the same scale. Runs under an X server with the Damage extension
// (bench/run.sh starts Xvfb at 1920x1080) and prints a table of medians and the targets.
//
// Usage: startup_bench ORVANTA BARE_X_WINDOW BARE_QT_WINDOW [RUNS]
#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "LaunchedProgram.h"
#include "XFrameWatcher.h"
#include "support/BmpWriter.h"
#include "support/JpegWriter.h"
#include "support/TiffWriter.h"

namespace {

using bench::Probe;
using bench::Rgb;
namespace fs = std::filesystem;

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;
constexpr auto kTimeout = std::chrono::seconds(30);

struct Scenario {
  std::string name;
  bench::ProgramSetup setup;
  std::vector<Probe> probes;
  int tolerance = 2;
  // Collected over the runs.
  std::vector<double> coverMs{};
  std::vector<double> peakMiB{};
  std::map<std::string, int> framesBefore{};  // what a frame before the cover showed, and how often
  int misses = 0;
};

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Rgb ToRgb(std::uint32_t rgb) {
  return {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
          static_cast<int>(rgb & 0xFF)};
}

std::vector<Probe> Uniform(int width, int height, Rgb colour) {
  std::vector<Probe> probes;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 4; ++i) {
      probes.push_back({(2 * i + 1) * width / 8, (2 * j + 1) * height / 6, colour});
    }
  }
  probes.push_back({0, 0, colour});
  probes.push_back({width - 1, height - 1, colour});
  return probes;
}

// Where the photo is shown on the screen.
struct Shown {
  int left, top, width, height;
};

// Stretched over the whole screen, as the cover shows it.
Shown Stretched(int width, int height) { return {0, 0, width, height}; }

// Fitted into the screen keeping its proportions, centred, as the viewers show it.
Shown Fitted(int width, int height) {
  const double scale = std::min(double(width) / kPhotoWidth, double(height) / kPhotoHeight);
  const int w = static_cast<int>(kPhotoWidth * scale), h = static_cast<int>(kPhotoHeight * scale);
  return {(width - w) / 2, (height - h) / 2, w, h};
}

// Points of the shown photo away from its edges, with the photo's colour there.
std::vector<Probe> PhotoProbes(Shown shown) {
  const auto photo = forms::test::PhotoLike(kPhotoWidth, kPhotoHeight);
  std::vector<Probe> probes;
  for (int j = 0; j < 5; ++j) {
    for (int i = 0; i < 8; ++i) {
      const int x = (2 * i + 1) * shown.width / 16, y = (2 * j + 1) * shown.height / 10;
      const int sx = shown.left + x, sy = shown.top + y;
      const int px = static_cast<int>((x + 0.5) * kPhotoWidth / shown.width);
      const int py = static_cast<int>((y + 0.5) * kPhotoHeight / shown.height);
      const Rgb centre = ToRgb(photo(px, py));
      bool smooth = true;
      for (int dy = -24; dy <= 24 && smooth; dy += 12) {
        for (int dx = -24; dx <= 24 && smooth; dx += 12) {
          smooth = bench::Near(ToRgb(photo(px + dx, py + dy)), centre, 30);
        }
      }
      if (smooth) probes.push_back({sx, sy, centre});
    }
  }
  return probes;
}

std::string Describe(const bench::Frame& frame) {
  if (frame.seen.empty()) return "nothing";
  for (const Rgb& colour : frame.seen) {
    if (!bench::Near(colour, frame.seen.front(), 0)) return "mixed";
  }
  return frame.seen.front().ToString();
}

void Measure(bench::XFrameWatcher& watcher, Scenario& scenario, bool record) {
  bench::LaunchedProgram program(scenario.setup);
  const auto seen =
      watcher.Watch([&] { program.Start(); }, scenario.probes, scenario.tolerance, kTimeout);
  const auto peak = program.PeakResidentKiB();
  program.Close();
  if (!record) return;
  if (seen.coverMs < 0) {
    ++scenario.misses;
    return;
  }
  scenario.coverMs.push_back(seen.coverMs);
  if (peak) scenario.peakMiB.push_back(*peak / 1024.0);
  for (const auto& frame : seen.frames) {
    if (!frame.isCover) ++scenario.framesBefore[Describe(frame)];
  }
}

struct Inputs {
  fs::path folder;
  fs::path baseline, progressive, bmp, tiff;
};

Inputs MakeInputs() {
  Inputs inputs;
  inputs.folder = fs::temp_directory_path() / "orvanta-bench-inputs";
  fs::create_directories(inputs.folder);
  const auto write = [](const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  inputs.baseline = inputs.folder / "photo-baseline.jpg";
  inputs.progressive = inputs.folder / "photo-progressive.jpg";
  inputs.bmp = inputs.folder / "photo.bmp";
  inputs.tiff = inputs.folder / "photo.tif";
  const auto photo = forms::test::PhotoLike(kPhotoWidth, kPhotoHeight);
  forms::Raster raster = forms::MakeRaster(kPhotoWidth, kPhotoHeight);
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) raster.At(x, y) = 0xFF000000u | photo(x, y);
  }
  write(inputs.baseline, forms::test::WriteJpeg(raster, {.progressive = false}));
  write(inputs.progressive,
        forms::test::WriteJpeg(raster,
                               {.sampling = forms::test::JpegSampling::k444, .progressive = true}));
  write(inputs.bmp, forms::test::WriteBmp24(raster));
  write(inputs.tiff, forms::test::WriteTiff({forms::test::TiffPage{raster}}));
  return inputs;
}

Rgb QtButtonFace() {
  int argc = 1;
  char name[] = "startup_bench";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  const QColor colour = QApplication::palette().color(QPalette::Button);
  return {colour.red(), colour.green(), colour.blue()};
}

// The numerator M of the smallest scale M/8 at which the photo still covers the screen, as
// the program picks it.
int CoveringScale(int width, int height) {
  for (int numerator = 1; numerator < 8; ++numerator) {
    if ((kPhotoWidth * numerator + 7) / 8 >= width && (kPhotoHeight * numerator + 7) / 8 >= height)
      return numerator;
  }
  return 8;
}

std::string Settings(int color, const fs::path& picture = {}) {
  std::string text = "[Window]\r\nColor=" + std::to_string(color) + "\r\n";
  if (!picture.empty()) text += "ImageFile=" + picture.string() + "\r\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s ORVANTA BARE_X_WINDOW BARE_QT_WINDOW [RUNS "
                 "[targets|jpeg|bmp-tiff|progressive]]\n",
                 argv[0]);
    return 2;
  }
  const fs::path orvanta = argv[1];
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
  // "targets": only the scenarios the targets name, for quicker comparisons; "jpeg": the bare
  // windows and the JPEG rows, the program's and the viewers'; "bmp-tiff": the bare windows and
  // the program's bitmap and TIFF rows, without the viewers or djpeg (the other rows show -1);
  // "progressive": the bare windows, the program's progressive JPEG row and djpeg's.
  const std::string only = argc > 5 ? argv[5] : "";
  const bool targetsOnly = only == "targets";
  const bool jpegOnly = only == "jpeg";
  const bool bitmapsOnly = only == "bmp-tiff";
  const bool progressiveOnly = only == "progressive";
  try {
    bench::XFrameWatcher watcher;
    const int width = watcher.ScreenWidth(), height = watcher.ScreenHeight();
    const Rgb black{0, 0, 0}, white{255, 255, 255}, buttonFace = QtButtonFace();
    std::printf("screen %dx%d; making the test pictures (%dx%d)...\n", width, height, kPhotoWidth,
                kPhotoHeight);
    std::fflush(stdout);
    const Inputs inputs = MakeInputs();
    const auto photo = PhotoProbes(Stretched(width, height));
    const auto fitted = PhotoProbes(Fitted(width, height));

    std::vector<Scenario> scenarios = {
        {"bare X window, black", {argv[2], std::nullopt}, Uniform(width, height, black)},
        {"bare Qt window, black", {argv[3], std::nullopt}, Uniform(width, height, black)},
        {"cover, black", {orvanta, Settings(0)}, Uniform(width, height, black)},
        {"cover, white", {orvanta, Settings(1)}, Uniform(width, height, white)},
        {"cover, button face", {orvanta, Settings(2)}, Uniform(width, height, buttonFace)},
        {"JPEG 24 MP baseline", {orvanta, Settings(3, inputs.baseline)}, photo, 40},
        {"JPEG 24 MP progressive", {orvanta, Settings(3, inputs.progressive)}, photo, 40},
        {"BMP 24 MP, 24-bit", {orvanta, Settings(3, inputs.bmp)}, photo, 40},
        {"TIFF 24 MP, uncompressed", {orvanta, Settings(3, inputs.tiff)}, photo, 40},
    };
    // The full-screen viewers people use, on the same pictures (fitted, not stretched): the
    // formats' rows follow the program's, in the same order.
    const std::pair<const char*, const fs::path*> formats[] = {
        {"JPEG baseline", &inputs.baseline},
        {"JPEG progressive", &inputs.progressive},
        {"BMP", &inputs.bmp},
        {"TIFF", &inputs.tiff}};
    const std::size_t firstViewer = scenarios.size();
    if (!targetsOnly) {
      const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "+0+0";
      for (const auto& [format, file] : formats) {
        scenarios.push_back({std::string("feh -F, ") + format,
                             {"/usr/bin/feh", std::nullopt, {"-F", file->string()}, true},
                             fitted,
                             40});
        scenarios.push_back(
            {std::string("nsxiv -f, ") + format,
             {"/usr/bin/nsxiv", std::nullopt, {"-f", "-b", "-g", screen, file->string()}, true},
             fitted,
             40});
      }
    }
    // ORVANTA_COMPARE=NAME=PROGRAM[:NAME=PROGRAM...]: other builds of the program, measured with
    // the bitmap, the TIFF file and the progressive JPEG in the same rounds, for a before/after
    // comparison that the machine's load affects alike.
    const std::size_t firstCompared = scenarios.size();
    if (const char* compare = std::getenv("ORVANTA_COMPARE")) {
      std::string list = compare;
      for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(':', at), list.size());
        const std::string entry = list.substr(at, end - at);
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos) {
          const std::string name = entry.substr(0, equals);
          const fs::path program = entry.substr(equals + 1);
          scenarios.push_back({"BMP, " + name, {program, Settings(3, inputs.bmp)}, photo, 40});
          scenarios.push_back({"TIFF, " + name, {program, Settings(3, inputs.tiff)}, photo, 40});
          scenarios.push_back(
              {"JPEG progressive, " + name, {program, Settings(3, inputs.progressive)}, photo, 40});
        }
        at = end + 1;
      }
    }
    const int scale = CoveringScale(width, height);
    const std::string scaleText = std::to_string(scale) + "/8";
    std::vector<double> djpegBaseline, djpegProgressive;

    std::vector<std::size_t> order(scenarios.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // "targets": the display modes and the baseline JPEG only, and the compared builds. The
    // rows left out stay in the table, unmeasured.
    if (targetsOnly) {
      constexpr std::size_t kTargetScenarios = 6;
      std::erase_if(order,
                    [&](std::size_t i) { return i >= kTargetScenarios && i < firstCompared; });
    }
    if (jpegOnly) {
      constexpr std::size_t kJpegRows = 2;  // the first two formats
      std::erase_if(order, [&](std::size_t i) {
        const bool own = i >= 5 && i < firstViewer, viewer = i >= firstViewer && i < firstCompared;
        return (i >= 2 && i < 5) || i >= firstCompared || (own && i - 5 >= kJpegRows) ||
               (viewer && (i - firstViewer) / 2 >= kJpegRows);
      });
    }
    // Rows of the compared builds come in threes: bitmap, TIFF, progressive JPEG.
    const auto comparedKind = [&](std::size_t i) { return (i - firstCompared) % 3; };
    if (bitmapsOnly) {
      constexpr std::size_t kBmp = 7, kTiff = 8;
      std::erase_if(order, [&](std::size_t i) {
        return i >= firstCompared ? comparedKind(i) == 2 : i >= 2 && i != kBmp && i != kTiff;
      });
    }
    if (progressiveOnly) {
      constexpr std::size_t kProgressive = 6;
      std::erase_if(order, [&](std::size_t i) {
        return i >= firstCompared ? comparedKind(i) != 2 : i >= 2 && i != kProgressive;
      });
    }
    std::mt19937 shuffler(20261215);
    std::printf("%d runs after a warm-up, the scenarios in a new order each round...\n", runs);
    std::fflush(stdout);
    for (int run = 0; run <= runs; ++run) {
      const bool record = run > 0;  // run 0 warms the caches
      // Each round takes the scenarios in another order, so none always follows the same one.
      std::shuffle(order.begin(), order.end(), shuffler);
      for (const std::size_t i : order) Measure(watcher, scenarios[i], record);
      for (auto [file, times] : {std::pair{&inputs.baseline, &djpegBaseline},
                                 std::pair{&inputs.progressive, &djpegProgressive}}) {
        if (bitmapsOnly || (targetsOnly && file == &inputs.progressive) ||
            (progressiveOnly && file != &inputs.progressive)) {
          continue;
        }
        const double ms = bench::RunToEnd(
            {"/usr/bin/djpeg", "-scale", scaleText, "-outfile", "/dev/null", file->string()});
        if (record) times->push_back(ms);
      }
    }

    const double bareQt = Median(scenarios[1].coverMs);
    std::printf("\n%-26s %10s %9s %9s %9s  %s\n", "scenario", "median ms", "min ms", "peak MB",
                "vs Qt", "frames before the cover (colour x count)");
    for (const Scenario& s : scenarios) {
      std::string before;
      for (const auto& [colour, count] : s.framesBefore) {
        before += colour + " x" + std::to_string(count) + "  ";
      }
      if (before.empty()) before = "none";
      if (s.misses) before += "  (" + std::to_string(s.misses) + " runs never showed it)";
      const double median = Median(s.coverMs);
      std::printf("%-26s %10.1f %9.1f %9.1f %9.2f  %s\n", s.name.c_str(), median,
                  s.coverMs.empty() ? -1.0 : *std::min_element(s.coverMs.begin(), s.coverMs.end()),
                  Median(s.peakMiB), median / bareQt, before.c_str());
    }
    const double djpegB = Median(djpegBaseline), djpegP = Median(djpegProgressive);
    std::printf("%-26s %10.1f\n", ("djpeg -scale " + scaleText + " baseline").c_str(), djpegB);
    if (!targetsOnly) {
      std::printf("%-26s %10.1f\n", ("djpeg -scale " + scaleText + " progressive").c_str(), djpegP);
    }

    std::printf("\ntargets:\n");
    bool met = true;
    // A target whose scenarios this run left out is shown as not measured, and counts as
    // neither met nor missed.
    const auto check = [&](bool ok, const std::string& text, bool measured = true) {
      if (!measured) {
        std::printf("  [----] %s: not measured in this run\n",
                    text.substr(0, text.find(':')).c_str());
        return;
      }
      std::printf("  [%s] %s\n", ok ? "met " : "MISS", text.c_str());
      met = met && ok;
    };
    const auto ran = [](const Scenario& s) { return !s.coverMs.empty(); };
    char line[256];
    for (int i = 2; i <= 4; ++i) {
      const double ratio = Median(scenarios[i].coverMs) / bareQt;
      std::snprintf(line, sizeof line, "%s: %.2f x the bare Qt window (<= 1.10)",
                    scenarios[i].name.c_str(), ratio);
      check(ratio <= 1.10, line, ran(scenarios[i]));
    }
    const double jpeg = Median(scenarios[5].coverMs);
    std::snprintf(line, sizeof line,
                  "JPEG baseline on screen: %.1f ms <= bare Qt %.1f + 1.2 x djpeg %.1f = %.1f ms",
                  jpeg, bareQt, djpegB, bareQt + 1.2 * djpegB);
    check(jpeg <= bareQt + 1.2 * djpegB, line, ran(scenarios[5]) && !djpegBaseline.empty());
    const double peak = Median(scenarios[5].peakMiB);
    std::snprintf(line, sizeof line, "JPEG baseline peak memory: %.1f MB (< 64)", peak);
    check(peak < 64, line, ran(scenarios[5]));
    for (std::size_t i = 2; i < firstViewer; ++i) {
      int other = 0;
      for (const auto& [colour, count] : scenarios[i].framesBefore) other += count;
      std::snprintf(line, sizeof line, "%s: %d frame(s) of another content before the cover",
                    scenarios[i].name.c_str(), other);
      check(other == 0, line, ran(scenarios[i]));
    }
    if (!targetsOnly) {
      // Each 24-megapixel format against the faster viewer: on screen in at most 0.4 x its
      // time, in at most 64 MB; a progressive JPEG may add its coefficient buffer (128 bytes
      // per 8 x 8 block of each of its three 4:4:4 components), which libjpeg must hold.
      const double coefficientMiB =
          3.0 * ((kPhotoWidth + 7) / 8) * ((kPhotoHeight + 7) / 8) * 128 / (1024 * 1024);
      std::printf("\n%-18s %16s %16s %16s %10s %10s\n", "24 MP picture", "this program", "feh -F",
                  "nsxiv -f", "time goal", "memory goal");
      for (std::size_t f = 0; f < std::size(formats); ++f) {
        const Scenario& own = scenarios[5 + f];
        const Scenario& feh = scenarios[firstViewer + 2 * f];
        const Scenario& nsxiv = scenarios[firstViewer + 2 * f + 1];
        const auto cell = [&](const Scenario& s) {
          if (!ran(s)) return std::string("-");
          char text[40];
          std::snprintf(text, sizeof text, "%.0f ms, %.0f MB", Median(s.coverMs),
                        Median(s.peakMiB));
          return std::string(text);
        };
        const double timeGoal = 0.4 * std::min(Median(feh.coverMs), Median(nsxiv.coverMs));
        const double memoryGoal = f == 1 ? coefficientMiB + 32 : 64;
        std::printf("%-18s %16s %16s %16s %7.0f ms %7.0f MB\n", formats[f].first, cell(own).c_str(),
                    cell(feh).c_str(), cell(nsxiv).c_str(), timeGoal, memoryGoal);
        std::snprintf(line, sizeof line,
                      "%s on screen: %.1f ms <= 0.4 x the faster viewer = %.1f ms",
                      formats[f].first, Median(own.coverMs), timeGoal);
        check(Median(own.coverMs) <= timeGoal, line, ran(own) && ran(feh) && ran(nsxiv));
        std::snprintf(line, sizeof line, "%s peak memory: %.1f MB <= %.1f MB", formats[f].first,
                      Median(own.peakMiB), memoryGoal);
        check(Median(own.peakMiB) <= memoryGoal, line, ran(own));
      }
      for (std::size_t i = firstViewer; i < scenarios.size(); ++i) {
        if (scenarios[i].misses) {
          std::printf("  (%s never showed the picture in %d runs)\n", scenarios[i].name.c_str(),
                      scenarios[i].misses);
        }
      }
    }
    return met ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_bench: %s\n", error.what());
    return 2;
  }
}
