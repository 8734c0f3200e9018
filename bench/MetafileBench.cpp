// The drawing cost of metafiles at 1920x1080: each hostile metafile of the test corpus (or the
// one named) is loaded and drawn on a screen-sized image as the cover draws it, printing the
// load and drawing times, the cost the player counted, whether it stopped early, and the
// process's peak memory. Run one file per process for its own peak:
//   metafile_bench [name]
#include <sys/resource.h>
#include <time.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/Metafile.h"
#include "forms/graphics/metafile/MetafileDocument.h"
#include "forms/graphics/metafile/MetafilePlayer.h"
#include "forms/graphics/metafile/WmfRecords.h"
#include "forms/qt/QtCanvas.h"
#include "support/BmpWriter.h"
#include "support/HostilePictures.h"
#include "support/MetafileWriter.h"

namespace {

double MillisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The drawing thread's own time: on a busy machine the wall clock also counts the others.
double ThreadCpuMillis() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// On Linux ru_maxrss is in KiB and never falls, so with several pictures in one process a later
// line includes the peaks of the earlier ones.
long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Prints one line for a picture. The name goes out first and the figures follow on the same line,
// whether the file is refused or drawn. Parsing and checking are timed together as the load;
// drawing has its own wall and CPU times.
void Measure(const forms::test::HostilePicture& picture) {
  std::printf("%-10s %-18s %8zu B  ", picture.extension.c_str(), picture.name.c_str(),
              picture.bytes.size());
  auto start = std::chrono::steady_clock::now();
  std::shared_ptr<forms::metafile::MetafileDocument> document;
  try {
    document = forms::metafile::ParseMetafile(picture.bytes);
    forms::metafile::CheckMetafile(*document);
  } catch (const forms::EInvalidGraphic& error) {
    std::printf("refused after %8.1f ms (%s)  peak %ld KiB\n", MillisSince(start), error.what(),
                PeakKiB());
    return;
  }
  const double load = MillisSince(start);
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(Qt::gray);
  start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuMillis();
  // Declared outside the block so that it survives it: the canvas and painter are destroyed at the
  // closing brace, before either clock is read, and their finishing work counts as drawing.
  forms::metafile::PlaybackReport report;
  {
    QPainter painter(&image);
    forms::qt::QtCanvas canvas(painter);
    report = forms::metafile::PlayMetafile(*document, canvas, {0, 0, 1920, 1080});
  }
  const double cpu = ThreadCpuMillis() - cpuStart;
  std::printf("load %8.1f ms  draw %8.1f ms (cpu %8.1f ms)  cost %11lld%s  peak %ld KiB\n", load,
              MillisSince(start), cpu, static_cast<long long>(report.cost),
              report.stopped ? " (stopped)" : "          ", PeakKiB());
}

// Files made to find the records whose drawing is dearest for what they are charged.
std::vector<forms::test::HostilePicture> Probes() {
  using forms::test::Params;
  using forms::test::WmfWriter;
  namespace wmf = forms::metafile::wmf;
  const forms::test::PlaceableHeader box{0, 0, 100, 100};
  // WMF stores a rectangle's corners in reverse, as bottom, right, top, left, so 100, 100, 0, 0
  // spans the whole box.
  const Params whole = Params().I16(100).I16(100).I16(0).I16(0);
  std::vector<forms::test::HostilePicture> probes;
  const auto add = [&](const std::string& name, const WmfWriter& writer) {
    probes.push_back({"metafile", "wmf", "probe-" + name, writer.Bytes(box), false});
  };
  // Builds a probe from the set-up records, written once, followed by count copies of one record.
  // The set-up writer is copied, so the same pen can serve several probes.
  const auto many = [&](const std::string& name, const WmfWriter& setUp, int count,
                        std::uint16_t function, const Params& params) {
    WmfWriter writer = setUp;
    for (int i = 0; i < count; ++i) writer.Record(function, params);
    add(name, writer);
  };
  const WmfWriter plain;
  many("tinyRectangles", plain, 400000, wmf::kRectangle, Params().I16(1).I16(1).I16(0).I16(0));
  many("pixels", plain, 300000, wmf::kSetPixel, Params().U32(0xFF).I16(5).I16(5));
  WmfWriter hatched;
  // A created object takes the lowest free slot in the metafile's object table. This is the first
  // one, so SelectObject names it as 0; the pens and fonts below rely on the same rule.
  hatched.Record(wmf::kCreateBrushIndirect, Params().U16(2).U32(0xFF00).U16(5))
      .Record(wmf::kSelectObject, Params().U16(0));
  many("hatchedRectangles", hatched, 200000, wmf::kRectangle, whole);
  WmfWriter widePen;
  widePen.Record(wmf::kCreatePenIndirect, Params().U16(0).I16(3).I16(0).U32(0xFF))
      .Record(wmf::kSelectObject, Params().U16(0));
  many("wideShortLines", widePen, 150000, wmf::kPolyline,
       Params().U16(3).I16(0).I16(0).I16(50).I16(50).I16(0).I16(100));
  many("widePies", widePen, 150000, wmf::kPie,
       Params().I16(0).I16(100).I16(100).I16(0).I16(100).I16(100).I16(0).I16(0));
  Params longLine = Params().U16(30000);
  // Each segment crosses the full width of the box while y climbs by one and wraps after 99:
  // (0,0), (100,1), (0,2), (100,3) and so on.
  for (int i = 0; i < 30000; ++i) longLine.I16(i % 2 ? 100 : 0).I16(i % 100);
  many("thinPolylines", plain, 80, wmf::kPolyline, longLine);
  many("widePolylines", widePen, 80, wmf::kPolyline, longLine);
  for (const int height : {12, 300}) {
    WmfWriter font;
    font.Record(wmf::kCreateFontIndirect,
                Params().I16(height).I16(0).I16(0).I16(0).I16(400).U16(0).U16(0).U16(0).U16(0).Text(
                    height == 12 ? "DejaVu Sans" : "Arial", 32))
        .Record(wmf::kSelectObject, Params().U16(0));
    // TextOut takes y before x, so the 40 letters are placed at x 0, y 50.
    many("text" + std::to_string(height), font, 20000, wmf::kTextOut,
         Params().U16(40).Text(std::string(40, 'W'), 2).I16(50).I16(0));
  }
  forms::test::DibSpec small;
  small.width = small.height = 64;
  // Three bytes a pixel make 12288 bytes of uniform grey. The record is repeated with its bitmap,
  // so 20000 of them carry about 246 MB of pixels.
  small.pixels.assign(64 * 64 * 3, 0x80);
  many("stretchedBitmaps", plain, 20000, wmf::kStretchDib,
       Params()
           .U32(0x00CC0020)
           .U16(0)
           .I16(64)
           .I16(64)
           .I16(0)
           .I16(0)
           .I16(100)
           .I16(100)
           .I16(0)
           .I16(0)
           .Bytes(forms::test::WriteDib(small)));
  // Polygons and lines near the most the budget lets through, to find the dearest for their
  // charge: zigzags whose every edge crosses every row, stars whose edges all cross each other
  // (each row's crossings sorted anew), many 32-edge zigzags (the toolkit's own fill), steps
  // of wide and dashed pens.
  const forms::test::PlaceableHeader large{0, 0, 32767, 32767};
  const auto addLarge = [&](const std::string& name, const WmfWriter& writer) {
    probes.push_back({"metafile", "wmf", "probe-" + name, writer.Bytes(large), false});
  };
  WmfWriter noPen;
  noPen.Record(wmf::kCreatePenIndirect, Params().U16(5).I16(0).I16(0).U32(0))
      .Record(wmf::kSelectObject, Params().U16(0));
  for (const int points : {4000, 5000}) {
    Params zigzag = Params().U16(static_cast<std::uint16_t>(points));
    // x advances evenly and stays below 32767, while y jumps between the top and bottom of the
    // box. With 4000 points the first are (0,0), (8,32767), (16,0).
    for (int i = 0; i < points; ++i) zigzag.I16(i * 32767 / points).I16(i % 2 ? 32767 : 0);
    // Record is applied to a copy, so noPen keeps only its set-up for the shapes that follow.
    addLarge("zigzag" + std::to_string(points), WmfWriter(noPen).Record(wmf::kPolygon, zigzag));
  }
  for (const int points : {4001, 5001}) {
    Params star = Params().U16(static_cast<std::uint16_t>(points));
    for (int i = 0; i < points; ++i) {
      // Each step goes almost half way round the circle, so every edge passes close to the centre.
      // The count must be odd: then points / 2 shares no factor with it and each position is
      // visited once. For 4001 the order starts 0, 2000, 4000, 1999.
      const double angle = 2 * 3.14159265358979 * ((std::int64_t{i} * (points / 2)) % points) / points;
      // A radius of 16000 about 16383 keeps the coordinates between 383 and 32383, inside the
      // signed 16-bit range.
      star.I16(16383 + static_cast<int>(16000 * std::cos(angle)))
          .I16(16383 + static_cast<int>(16000 * std::sin(angle)));
    }
    addLarge("star" + std::to_string(points), WmfWriter(noPen).Record(wmf::kPolygon, star));
  }
  Params zigzag32 = Params().U16(32);
  for (int i = 0; i < 32; ++i) zigzag32.I16(i * 1000).I16(i % 2 ? 32767 : 0);
  WmfWriter smallZigzags = noPen;
  for (int i = 0; i < 2000; ++i) smallZigzags.Record(wmf::kPolygon, zigzag32);
  addLarge("zigzags32", smallZigzags);
  for (const int width : {20, 200}) {
    for (const int style : {0, 1}) {  // solid, dashed
      WmfWriter steps;
      // The box's 32767 units over 1920 pixels make about 17 units a pixel across, so the factor
      // turns widths 20 and 200 into pens of about that many pixels.
      steps.Record(wmf::kCreatePenIndirect, Params().U16(style).I16(width * 17).I16(0).U32(0xFF))
          .Record(wmf::kSelectObject, Params().U16(0));
      // 0xFFFF is the most points the record's 16-bit count can hold, so more length needs more
      // records, hence the four below.
      Params line = Params().U16(0xFFFF);
      // The points repeat every four: offsets (0,0), (17,0), (0,17), (17,17) from 16000. Steps of
      // about a pixel with a pen far wider than that cover the same spot again and again.
      for (int i = 0; i < 0xFFFF; ++i) line.I16(16000 + (i % 2) * 17).I16(16000 + (i / 2) % 2 * 17);
      for (int i = 0; i < 4; ++i) steps.Record(wmf::kPolyline, line);
      addLarge("steps" + std::to_string(width) + (style ? "dashed" : ""), steps);
    }
  }
  return probes;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt needs the application object before fonts can be used, and the text probes draw with them.
  QGuiApplication app(argc, argv);
  const std::string only = argc > 1 ? argv[1] : "";
  auto pictures = forms::test::HostilePictures();
  // The probes are large, so they are built only when no name is given or the name begins with
  // "probe".
  if (only.empty() || only.starts_with("probe")) {
    for (auto& probe : Probes()) pictures.push_back(std::move(probe));
  }
  for (const auto& picture : pictures) {
    // Names are compared whole: "probe-pixels" measures that probe alone, while "probes" turns the
    // name test off and leaves only the format test.
    if (picture.format != "metafile" ||
        (!only.empty() && only != "probes" && picture.name != only)) {
      continue;
    }
    Measure(picture);
  }
  return 0;
}
