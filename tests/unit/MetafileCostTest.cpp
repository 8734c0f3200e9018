// The drawing cost of a metafile: counted by the pixels its records touch at the size it is
// drawn, objects made once, large bitmaps sampled at the size they are drawn; a drawing past
// its cost stops and keeps what it drew.
#include <gtest/gtest.h>

#include <algorithm>

#include "forms/graphics/metafile/EmfRecords.h"
#include "forms/graphics/metafile/MetafileDocument.h"
#include "forms/graphics/metafile/MetafileLimits.h"
#include "forms/graphics/metafile/MetafilePlayer.h"
#include "forms/graphics/metafile/WmfRecords.h"
#include "support/BmpWriter.h"
#include "support/MetafileWriter.h"
#include "support/RecordingCanvas.h"

namespace forms {
namespace {

using test::EmfWriter;
using test::Params;
using test::RecordingCanvas;
using test::WmfWriter;
namespace wmf = metafile::wmf;
namespace emf = metafile::emf;

const test::PlaceableHeader kBox{0, 0, 100, 100, 96};
const Params kWhole = Params().I16(100).I16(100).I16(0).I16(0);

struct Drawn {
  RecordingCanvas canvas;
  metafile::PlaybackReport report;
};

Drawn Play(const std::vector<std::uint8_t>& bytes, const TRect& dest) {
  const auto document = metafile::ParseMetafile(bytes);
  metafile::CheckMetafile(*document);
  Drawn drawn;
  drawn.report = metafile::PlayMetafile(*document, drawn.canvas, dest);
  return drawn;
}

long CountStarting(const std::vector<std::string>& lines, const std::string& start) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// An 8-bit run-length bitmap of side x side pixels whose few bytes paint the first 255 pixels
// of its bottom 128 rows blue.
std::vector<std::uint8_t> RunLengthDib(int side) {
  test::DibSpec spec;
  spec.width = spec.height = side;
  spec.bitCount = 8;
  spec.compression = 1;
  spec.colorsUsed = 2;
  spec.palette = {0xFF0000, 0x0000FF};
  for (int row = 0; row < 128; ++row) spec.pixels.insert(spec.pixels.end(), {255, 1, 0, 0});
  spec.pixels.insert(spec.pixels.end(), {0, 1});
  return test::WriteDib(spec);
}

TEST(MetafileCostTest, ShapesCostThePixelsTheyTouchAndADrawingPastItsCostKeepsWhatItDrew) {
  WmfWriter rectangles;
  for (int i = 0; i < 2000; ++i) rectangles.Record(wmf::kRectangle, kWhole);
  const auto bytes = rectangles.Bytes(kBox);

  const Drawn small = Play(bytes, {0, 0, 100, 100});
  EXPECT_FALSE(small.report.stopped);
  EXPECT_EQ(CountStarting(small.canvas.Drawing(), "Rectangle"), 2000);

  // The same records over a whole screen touch 200 times the pixels.
  const Drawn screen = Play(bytes, {0, 0, 1920, 1080});
  EXPECT_TRUE(screen.report.stopped);
  const long drawn = CountStarting(screen.canvas.Drawing(), "Rectangle");
  EXPECT_GT(drawn, 50);
  EXPECT_LT(drawn, 2000);
  EXPECT_LE(screen.report.cost - metafile::kMaxDrawingCost, 1920 * 1080 * 2);
}

TEST(MetafileCostTest, AWideOutlineCostsItsWidthAndOneOffTheScreenCostsLittle) {
  struct Case {
    const char* name;
    int penWidth;
    Params box;
    bool stops;
  };
  const Case cases[] = {
      {"thin pen", 1, kWhole, false},
      {"widest pen", 32767, kWhole, true},
      {"widest pen, shapes outside the clip", 32767,
       Params().I16(-30000).I16(-30000).I16(-30001).I16(-30001), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WmfWriter ellipses;
    ellipses.Record(wmf::kCreatePenIndirect, Params().U16(0).I16(c.penWidth).I16(0).U32(0))
        .Record(wmf::kSelectObject, Params().U16(0))
        .Record(wmf::kCreateBrushIndirect, Params().U16(1).U32(0).U16(0))
        .Record(wmf::kSelectObject, Params().U16(1));
    for (int i = 0; i < 1000; ++i) ellipses.Record(wmf::kEllipse, c.box);
    EXPECT_EQ(Play(ellipses.Bytes(kBox), {0, 0, 1920, 1080}).report.stopped, c.stops);
  }
}

// A filled polygon of `points` points with no pen, zigzagging from the top of the picture to
// its bottom: every edge crosses every row.
std::vector<std::uint8_t> ZigzagPolygon(int points) {
  Params zigzag = Params().U16(static_cast<std::uint16_t>(points));
  for (int i = 0; i < points; ++i) zigzag.I16(i * 32767 / points).I16(i % 2 ? 32767 : 0);
  return WmfWriter()
      .Record(wmf::kCreatePenIndirect, Params().U16(5).I16(0).I16(0).U32(0))
      .Record(wmf::kSelectObject, Params().U16(0))
      .Record(wmf::kPolygon, zigzag)
      .Bytes(test::PlaceableHeader{0, 0, 32767, 32767});
}

// The same as a filled path of Bézier curves (each flattened into 16 edges).
std::vector<std::uint8_t> ZigzagCurves(int points) {
  Params curves = Params().I32(0).I32(0).I32(999).I32(999).U32(static_cast<std::uint32_t>(points));
  for (int i = 0; i < points; ++i) curves.I16(i * 1000 / points).I16(i % 2 ? 999 : 0);
  test::EmfHeader page;
  page.bounds[2] = page.bounds[3] = 999;
  page.frame[2] = page.frame[3] = 1000 * 2540 / 96;
  return EmfWriter()
      .Record(emf::kBeginPath, Params())
      .Record(emf::kMoveToEx, Params().I32(0).I32(0))
      .Record(emf::kPolyBezierTo16, curves)
      .Record(emf::kEndPath, Params())
      .Record(emf::kFillPath, Params().I32(0).I32(0).I32(999).I32(999))
      .Bytes(page);
}

// A line of `steps` one-unit steps back and forth with a pen `width` units wide, in a picture
// 1000 units a side.
std::vector<std::uint8_t> WideSteps(int steps, int width) {
  Params line = Params().U16(static_cast<std::uint16_t>(steps));
  for (int i = 0; i < steps; ++i) line.I16(500 + i % 2).I16(500 + (i / 2) % 2);
  return WmfWriter()
      .Record(wmf::kCreatePenIndirect, Params().U16(0).I16(width).I16(0).U32(0xFF))
      .Record(wmf::kSelectObject, Params().U16(0))
      .Record(wmf::kPolyline, line)
      .Bytes(test::PlaceableHeader{0, 0, 1000, 1000});
}

TEST(MetafileCostTest, AShapeCostsWhatTheRasteriserDoesForItsEdgesRowsAndPenNotOnlyItsArea) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* call;  // what draws it
    bool drawn;        // at 1920 x 1080
  };
  const Case cases[] = {
      // A few hundred edges over the whole screen are an ordinary drawing.
      {"zigzag polygon of 300 points", ZigzagPolygon(300), "PolyPolygon", true},
      // 65,535 edges each crossing 1080 rows: minutes in the toolkit's own fill.
      {"zigzag polygon of 65,535 points", ZigzagPolygon(0xFFFF), "PolyPolygon", false},
      {"path of 20 zigzag curves", ZigzagCurves(60), "PolyPolygon", true},
      {"path of 21,845 zigzag curves", ZigzagCurves(0xFFFF), "PolyPolygon", false},
      // Each step of a wide line is a disc as wide as the pen, however short the step.
      {"100 steps of a 20-pixel pen", WideSteps(100, 10), "Polyline", true},
      {"100 steps of a 1000-pixel pen", WideSteps(100, 500), "Polyline", true},
      {"65,535 steps of a 1000-pixel pen", WideSteps(0xFFFF, 500), "Polyline", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn drawn = Play(c.bytes, {0, 0, 1920, 1080});
    EXPECT_EQ(drawn.report.stopped, !c.drawn);
    EXPECT_EQ(CountStarting(drawn.canvas.Drawing(), c.call), c.drawn ? 1 : 0);
    // The same file on a small picture costs far less: the rows and pixels are fewer.
    if (!c.drawn) continue;
    EXPECT_LT(Play(c.bytes, {0, 0, 192, 108}).report.cost, drawn.report.cost);
  }
}

TEST(MetafileCostTest, APatternBrushIsMadeOnceAndALargeOneIsShrunk) {
  WmfWriter switches;
  switches.Record(wmf::kDibCreatePatternBrush, Params().U16(5).U16(0).Bytes(RunLengthDib(4096)))
      .Record(wmf::kCreateBrushIndirect, Params().U16(0).U32(0xFF).U16(0));
  for (int i = 0; i < 20; ++i) {
    switches.Record(wmf::kSelectObject, Params().U16(i % 2))
        .Record(wmf::kRectangle, Params().I16(1).I16(1).I16(0).I16(0));
  }
  const Drawn drawn = Play(switches.Bytes(kBox), {0, 0, 100, 100});
  ASSERT_FALSE(drawn.report.stopped);
  std::vector<const Raster*> patterns;
  for (const TCanvasBrush& brush : drawn.canvas.brushes) {
    if (brush.style == TBrushStyle::Pattern) patterns.push_back(brush.pattern.get());
  }
  ASSERT_EQ(patterns.size(), 10u);
  EXPECT_TRUE(std::all_of(patterns.begin(), patterns.end(),
                          [&](const Raster* p) { return p == patterns.front(); }));
  EXPECT_LE(std::max(patterns.front()->width, patterns.front()->height), 512);
  // Its pixels, shrunk with it: the runs along the bottom rows reach 255 / 4096 of the width.
  const Raster& pattern = *patterns.front();
  EXPECT_EQ(pattern.At(0, pattern.height - 1), 0xFF0000FFu);
  EXPECT_EQ(pattern.At(pattern.width - 1, pattern.height - 1) >> 24, 0u);
}

TEST(MetafileCostTest, ALargeBitmapIsSampledAtTheSizeItIsDrawnNeverAtItsOwn) {
  const auto dib = RunLengthDib(8192);
  const auto header = static_cast<std::uint32_t>(dib.size() - 128 * 4 - 2);
  const auto stretched = Params()
                             .I32(0)
                             .I32(0)
                             .I32(99)
                             .I32(99)
                             .I32(0)
                             .I32(0)
                             .I32(0)
                             .I32(0)
                             .I32(8192)
                             .I32(8192)
                             .U32(80)
                             .U32(header)
                             .U32(80 + header)
                             .U32(128 * 4 + 2)
                             .U32(0)
                             .U32(0x00CC0020)
                             .I32(100)
                             .I32(100)
                             .Bytes(dib);
  // A page of exactly 100 x 100 pixels: 4 pixels a millimetre, a frame of 25 mm.
  test::EmfHeader page;
  page.frame[2] = page.frame[3] = 2500;
  page.device[0] = page.device[1] = 400;
  page.millimetres[0] = page.millimetres[1] = 100;
  const auto bytes = EmfWriter().Record(emf::kStretchDiBits, stretched).Bytes(page);
  for (const TRect dest : {TRect{0, 0, 1024, 1024}, TRect{0, 0, 200, 100}, TRect{10, 20, 60, 70}}) {
    SCOPED_TRACE(test::ToString(dest));
    const Drawn drawn = Play(bytes, dest);
    ASSERT_EQ(CountStarting(drawn.canvas.Drawing(), "StretchDraw " + test::ToString(dest)), 1);
    const Raster& raster = drawn.canvas.lastRaster;
    EXPECT_EQ(raster.width, dest.Width());
    EXPECT_EQ(raster.height, dest.Height());
    // The painted runs: the first 255 of 8192 pixels of the bottom rows; the rest is left as
    // it was (transparent).
    const int bottom = raster.height - 1;
    EXPECT_EQ(raster.At(0, bottom), 0xFF0000FFu);
    EXPECT_EQ(raster.At(dest.Width() * 255 / 8192 + 1, bottom) >> 24, 0u);
    EXPECT_EQ(raster.At(0, 0) >> 24, 0u);
  }
}

}  // namespace
}  // namespace forms
