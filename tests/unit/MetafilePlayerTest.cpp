// The metafile player: mapping modes, objects, shapes, text and bitmaps, checked through a
// canvas that logs what it is asked to draw.
#include <gtest/gtest.h>

#include "forms/TextEncoding.h"
#include "forms/graphics/metafile/EmfRecords.h"
#include "forms/graphics/metafile/MetafileDocument.h"
#include "forms/graphics/metafile/MetafilePlayer.h"
#include "forms/graphics/metafile/WmfRecords.h"
#include "support/BmpWriter.h"
#include "support/MetafileWriter.h"
#include "support/RecordingCanvas.h"

namespace forms {
namespace {

using test::EmfHeader;
using test::EmfWriter;
using test::Params;
using test::PlaceableHeader;
using test::RecordingCanvas;
using test::WmfWriter;
namespace wmf = metafile::wmf;
namespace emf = metafile::emf;
using Lines = std::vector<std::string>;

// These constants serve both as the raw 32-bit colour field written into records and as the value
// expected back from the canvas, so the tests rely on a TColor having the same layout as a
// metafile colour: red in the low byte, then green, then blue.
constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 255, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);

// WMF stores a call's parameters last one first, so the rectangle goes out as bottom, right, top,
// left. For the same reason single points in the WMF tests are written y before x, and sizes
// height before width.
Params Rect16(int left, int top, int right, int bottom) {
  return Params().I16(bottom).I16(right).I16(top).I16(left);
}

// EMF keeps a rectangle in its natural order with 32-bit fields, the reverse of Rect16. Most
// callers also use it with four zeros as the bounds field that opens many EMF drawing records.
Params Rect32(int left, int top, int right, int bottom) {
  return Params().I32(left).I32(top).I32(right).I32(bottom);
}

// Runs the whole path from bytes to canvas log. The parse result is dereferenced at once, so the
// bytes passed in must form a metafile that parses; these tests are about playing, not about
// rejecting bad files.
RecordingCanvas Play(const std::vector<std::uint8_t>& bytes, const TRect& dest) {
  const auto document = metafile::ParseMetafile(bytes);
  RecordingCanvas canvas;
  metafile::PlayMetafile(*document, canvas, dest);
  return canvas;
}

// A 100 x 100 unit placeable WMF, played 1:1 unless told otherwise.
const PlaceableHeader kBox{0, 0, 100, 100, 96};

// The width is a point in the record, and its x half holds the pen width while the y half is
// written as 0. Style 0 is a solid pen and 2 a dotted one.
Params WmfPen(TColor color, int width = 1, int style = 0) {
  return Params().U16(style).I16(width).I16(0).U32(color);
}

// The hatch field matters only for style 2, a hatched brush; with style 0 the brush is solid and
// the hatch stays 0.
Params WmfBrush(TColor color, int style = 0, int hatch = 0) {
  return Params().U16(style).U32(color).U16(hatch);
}

// A 4 mm/pixel reference device and a frame of 25 x 25 mm: the page is 100 x 100 pixels.
EmfHeader Page100() {
  EmfHeader header;
  // Frame coordinates are in 0.01 mm, so 2500 is 25 mm. The device has 400 pixels over 100 mm,
  // which is 4 pixels per mm, and 25 x 4 gives the 100 pixel page. Changing any of these numbers
  // shifts the expected coordinates of nearly every EMF test below.
  header.frame[2] = header.frame[3] = 2500;
  header.device[0] = header.device[1] = 400;
  header.millimetres[0] = header.millimetres[1] = 100;
  return header;
}

TEST(MetafilePlayerTest, AWmfWindowIsStretchedOntoAnyDestination) {
  // The window starts at 100,100 and is 200 wide and 100 high, since the extent is written y
  // first. The rectangle covers it exactly and so must fill the destination, while the line ends
  // at x 200, y 150, the middle of the window.
  WmfWriter writer;
  writer.Record(wmf::kSetWindowOrg, Params().I16(100).I16(100))
      .Record(wmf::kSetWindowExt, Params().I16(100).I16(200))
      .Record(wmf::kRectangle, Rect16(100, 100, 300, 200))
      .Record(wmf::kMoveTo, Params().I16(100).I16(100))
      .Record(wmf::kLineTo, Params().I16(150).I16(200));
  // Each axis scales on its own. For the destination 10,20,110,70 both factors are 0.5, so the
  // line end becomes 10 + (200 - 100) * 0.5 = 60 and 20 + (150 - 100) * 0.5 = 45. The 100 x 300
  // case uses 0.5 and 3, which shows that the aspect ratio is not kept.
  const struct {
    TRect dest;
    Lines drawing;
  } cases[] = {
      {{0, 0, 400, 200}, {"Rectangle 0,0,400,200", "Polyline 0,0 200,100"}},
      {{0, 0, 100, 300}, {"Rectangle 0,0,100,300", "Polyline 0,0 50,150"}},
      {{10, 20, 110, 70}, {"Rectangle 10,20,110,70", "Polyline 10,20 60,45"}},
  };
  for (const auto& c : cases) {
    // The placeable bounds are a 1 x 1 box that does not match the window at all, so the results
    // hold only if the window records override the header.
    EXPECT_EQ(Play(writer.Bytes(PlaceableHeader{0, 0, 1, 1}), c.dest).Drawing(), c.drawing)
        << test::ToString(c.dest);
  }
  // Without window records the placeable bounds are the window.
  WmfWriter bare;
  // The rectangle is half of the 1000 x 500 bounds in each direction, so on a 200 x 200
  // destination it ends at 100,100.
  bare.Record(wmf::kRectangle, Rect16(0, 0, 500, 250));
  EXPECT_EQ(Play(bare.Bytes(PlaceableHeader{0, 0, 1000, 500}), {0, 0, 200, 200}).Drawing(),
            Lines{"Rectangle 0,0,100,100"});
}

TEST(MetafilePlayerTest, EmfMappingModesAndWorldTransformsReachTheDestination) {
  // The six floats are the matrix m11, m12, m21, m22 and then the offsets dx, dy, so this one maps
  // x to 2x + 5 and y to 2y.
  const Params world = Params().F32(2).F32(0).F32(0).F32(2).F32(5).F32(0);
  // Expected values pass through three steps: world transform, mapping mode to page pixels, then
  // page to destination. In lometric, 100 units are 10 mm or 40 page pixels, giving 80 across and
  // 40 down because y is negated. The isotropic case has factors 5 and 2 and uses the smaller for
  // both axes, so 5 units become 10 page pixels. In the multiplied case, mode 2 applies the new
  // matrix before the old one: y = 10 becomes (10 + 10) * 2 = 40, where the other order would give
  // 30.
  const struct {
    const char* name;
    std::vector<std::pair<std::uint32_t, Params>> setup;
    Params rect;
    const char* expected;  // on a 200 x 100 destination: x doubled
  } cases[] = {
      {"text", {}, Rect32(10, 10, 20, 30), "Rectangle 20,10,40,30"},
      {"lometric: 0.1 mm, y up",
       {{emf::kSetMapMode, Params().U32(2)}},
       Rect32(0, 0, 100, -100),
       "Rectangle 0,0,80,40"},
      {"himetric",
       {{emf::kSetMapMode, Params().U32(3)}},
       Rect32(0, 0, 1000, -1000),
       "Rectangle 0,0,80,40"},
      {"anisotropic",
       {{emf::kSetMapMode, Params().U32(8)},
        {emf::kSetWindowExtEx, Params().I32(10).I32(10)},
        {emf::kSetViewportExtEx, Params().I32(50).I32(20)}},
       Rect32(0, 0, 2, 5),
       "Rectangle 0,0,20,10"},
      {"isotropic keeps units square",
       {{emf::kSetMapMode, Params().U32(7)},
        {emf::kSetWindowExtEx, Params().I32(10).I32(10)},
        {emf::kSetViewportExtEx, Params().I32(50).I32(20)}},
       Rect32(0, 0, 5, 5),
       "Rectangle 0,0,20,10"},
      {"origins",
       {{emf::kSetMapMode, Params().U32(8)},
        {emf::kSetWindowOrgEx, Params().I32(5).I32(5)},
        {emf::kSetWindowExtEx, Params().I32(10).I32(10)},
        {emf::kSetViewportOrgEx, Params().I32(10).I32(10)},
        {emf::kSetViewportExtEx, Params().I32(20).I32(20)}},
       Rect32(5, 5, 10, 10),
       "Rectangle 20,10,40,20"},
      {"world transform",
       {{emf::kSetWorldTransform, world}},
       Rect32(0, 0, 10, 10),
       "Rectangle 10,0,50,20"},
      {"world transform multiplied",
       {{emf::kSetWorldTransform, world},
        {emf::kModifyWorldTransform, Params().F32(1).F32(0).F32(0).F32(1).F32(0).F32(10).U32(2)}},
       Rect32(0, 0, 10, 10),
       "Rectangle 10,20,50,40"},
  };
  for (const auto& c : cases) {
    // A new writer for each case keeps mapping and transform records from leaking into the next
    // one.
    EmfWriter writer;
    for (const auto& [type, params] : c.setup) writer.Record(type, params);
    writer.Record(emf::kRectangle, c.rect);
    EXPECT_EQ(Play(writer.Bytes(Page100()), {0, 0, 200, 100}).Drawing(), Lines{c.expected})
        << c.name;
  }
}

TEST(MetafilePlayerTest, ARotatedRectangleBecomesAPolygon) {
  EmfWriter writer;
  // This matrix maps x to 50 - y and y to x, a quarter turn. Corner 20,10 therefore lands on
  // 40,20. The player hands over the four mapped corners as a polygon, because a canvas rectangle
  // is given only by its edges and could not carry the order of the turned corners.
  writer.Record(emf::kSetWorldTransform, Params().F32(0).F32(1).F32(-1).F32(0).F32(50).F32(0))
      .Record(emf::kRectangle, Rect32(0, 0, 20, 10));
  EXPECT_EQ(Play(writer.Bytes(Page100()), {0, 0, 100, 100}).Drawing(),
            Lines{"PolyPolygon 4 Alternate: 50,0 50,20 40,20 40,0"});
}

TEST(MetafilePlayerTest, WmfObjectsFillTheLowestFreeSlotAndSelectionFollowsDeletes) {
  WmfWriter writer;
  writer
      .Record(wmf::kCreatePenIndirect, WmfPen(kRed, 3))          // slot 0
      .Record(wmf::kCreateBrushIndirect, WmfBrush(kBlue, 2, 4))  // slot 1, cross hatch
      .Record(wmf::kSelectObject, Params().U16(0))
      .Record(wmf::kSelectObject, Params().U16(1))
      .Record(wmf::kRectangle, Rect16(0, 0, 10, 10))
      .Record(wmf::kDeleteObject, Params().U16(0))
      .Record(wmf::kCreatePenIndirect, WmfPen(kGreen, 1, 2))  // slot 0 again, dotted
      .Record(wmf::kSelectObject, Params().U16(0))
      .Record(wmf::kEllipse, Rect16(0, 0, 10, 10))
      .Record(wmf::kSelectObject, Params().U16(7))     // an empty slot: nothing changes
      .Record(wmf::kCreatePenIndirect, WmfPen(kBlue))  // slot 2
      .Record(wmf::kCreatePenIndirect, WmfPen(kBlue))  // no slot left in a 3-object table
      .Record(wmf::kSelectObject, Params().U16(3))
      .Record(wmf::kLineTo, Params().I16(5).I16(5));
  // The 3 is the size of the object table. With slots 0 to 2 taken, the last pen has nowhere to
  // go, and selecting index 3 refers to nothing.
  const auto canvas = Play(writer.Bytes(kBox, 3), {0, 0, 100, 100});
  // The lists of pens and brushes are read by drawing number, 0 for the rectangle, 1 for the
  // ellipse and 2 for the line, so the count is asserted before they are indexed.
  ASSERT_EQ(canvas.Drawing().size(), 3u);
  EXPECT_EQ(canvas.pens[0], (TCanvasPen{TPenStyle::Solid, 3, kRed}));
  EXPECT_EQ(canvas.brushes[0].style, TBrushStyle::Cross);
  EXPECT_EQ(canvas.brushes[0].color, kBlue);
  // Deleting slot 0 freed it, so the next pen created went there rather than to slot 2, and
  // selecting index 0 found the dotted green pen.
  EXPECT_EQ(canvas.pens[1], (TCanvasPen{TPenStyle::Dot, 1, kGreen}));
  // Neither the empty slot 7 nor the index past the table replaced the selected pen, so the line
  // is still drawn with the dotted green one.
  EXPECT_EQ(canvas.pens[2], canvas.pens[1]);
}

TEST(MetafilePlayerTest, EmfStockObjectsAndIndicesPastTheTable) {
  EmfHeader header = Page100();
  // The table holds four handles, so index 1 is usable while 0xFFFFFFF0 lies far outside it. That
  // index also has the high bit set which marks stock objects, yet it names none of them, so
  // creating, selecting and deleting it must all leave the state alone.
  header.handles = 4;
  EmfWriter writer;
  writer.Record(emf::kCreatePen, Params().U32(1).U32(0).I32(1).I32(0).U32(kRed))
      .Record(emf::kCreatePen, Params().U32(0xFFFFFFF0).U32(0).I32(1).I32(0).U32(kGreen))
      .Record(emf::kSelectObject, Params().U32(1))
      .Record(emf::kSelectObject, Params().U32(0x80000005))  // NULL_BRUSH
      .Record(emf::kRectangle, Rect32(0, 0, 10, 10))
      .Record(emf::kSelectObject, Params().U32(0xFFFFFFF0))
      .Record(emf::kDeleteObject, Params().U32(0xFFFFFFF0))
      .Record(emf::kSelectObject, Params().U32(0x80000008))  // NULL_PEN
      .Record(emf::kSelectObject, Params().U32(0x80000004))  // BLACK_BRUSH
      .Record(emf::kRectangle, Rect32(0, 0, 10, 10));
  const auto canvas = Play(writer.Bytes(header), {0, 0, 100, 100});
  ASSERT_EQ(canvas.Drawing().size(), 2u);
  EXPECT_EQ(canvas.pens[0].color, kRed);
  EXPECT_EQ(canvas.brushes[0].style, TBrushStyle::Clear);
  EXPECT_EQ(canvas.pens[1].style, TPenStyle::Clear);
  // Stock objects need no create record and take no table slot. The black brush replaces the null
  // brush that the first rectangle used.
  EXPECT_EQ(canvas.brushes[1], (TCanvasBrush{TBrushStyle::Solid, clBlack, nullptr}));
}

TEST(MetafilePlayerTest, RestoringASavedStateBringsBackItsObjectsAndClip) {
  EmfWriter writer;
  // Both saves hold the position 0,0, but only the first holds the red pen and no clip; the second
  // was taken after the blue pen and the clip were set. Restoring state 1 by its positive number
  // therefore also discards state 2, which leaves nothing for the later relative restore of -1.
  writer.Record(emf::kCreatePen, Params().U32(1).U32(0).I32(1).I32(0).U32(kRed))
      .Record(emf::kCreatePen, Params().U32(2).U32(0).I32(1).I32(0).U32(kBlue))
      .Record(emf::kSelectObject, Params().U32(1))
      .Record(emf::kSaveDc, Params())
      .Record(emf::kSelectObject, Params().U32(2))
      .Record(emf::kIntersectClipRect, Rect32(10, 10, 50, 50))
      .Record(emf::kSaveDc, Params())
      .Record(emf::kLineTo, Params().I32(1).I32(1))
      .Record(emf::kRestoreDc, Params().I32(1))  // the first state, position included
      .Record(emf::kLineTo, Params().I32(2).I32(2))
      .Record(emf::kRestoreDc, Params().I32(-1))  // nothing left to restore
      .Record(emf::kLineTo, Params().I32(3).I32(3));
  const auto canvas = Play(writer.Bytes(Page100()), {0, 0, 100, 100});
  // The whole log is compared because the order and the absence of entries matter. The red pen
  // selected first never shows up before the first line, so attributes reach the canvas only when
  // something is drawn, and the last line has no new pen or clip entry because nothing changed.
  // The clip of 0,0,100,100 is the full destination, and the line after it starts at 0,0 again.
  EXPECT_EQ(canvas.log,
            (Lines{"Pen", "Background 1 16777215", "Clip 10,10,50,50", "Polyline 0,0 1,1", "Pen",
                   "Clip 0,0,100,100", "Polyline 0,0 2,2", "Polyline 2,2 3,3"}));
  EXPECT_EQ(canvas.pens[0].color, kBlue);
  EXPECT_EQ(canvas.pens[1].color, kRed);
}

TEST(MetafilePlayerTest, ClipRegionsClipToTheirBoundsInPagePixels) {
  // Builds the parameters of a region record: 48 bytes of region data, the combine mode, then a
  // 32-byte region header and one 16-byte rectangle. The header ends with the bounds, here the
  // same as the single rectangle.
  const auto region = [](std::uint32_t mode, int left, int top, int right, int bottom) {
    return Params()
        .U32(48)
        .U32(mode)
        .U32(32)
        .U32(1)  // RDH_RECTANGLES
        .U32(1)
        .U32(16)
        .Bytes(Rect32(left, top, right, bottom).Data())
        .Bytes(Rect32(left, top, right, bottom).Data());
  };
  // Mode 5 replaces the clip and mode 1 intersects with it. A region size of 0 with mode 5 carries
  // no region and removes the clip. Each line gives the player something to draw under the clip
  // just set.
  EmfWriter writer;
  writer
      .Record(emf::kSetMapMode, Params().U32(8))  // the mapping does not move regions
      .Record(emf::kSetViewportExtEx, Params().I32(2).I32(2))
      .Record(emf::kExtSelectClipRgn, region(5, 10, 10, 60, 60))
      .Record(emf::kLineTo, Params().I32(1).I32(1))
      .Record(emf::kExtSelectClipRgn, region(1, 0, 0, 30, 80))
      .Record(emf::kLineTo, Params().I32(2).I32(2))
      .Record(emf::kExtSelectClipRgn, Params().U32(0).U32(5))
      .Record(emf::kLineTo, Params().I32(3).I32(3));
  auto canvas = Play(writer.Bytes(Page100()), {0, 0, 200, 100});
  // Keeps only the log entries that start with "Clip", since pens, background and lines are also
  // logged and do not matter here.
  const Lines clips = [&] {
    Lines out;
    for (const auto& line : canvas.log) {
      if (line.rfind("Clip", 0) == 0) out.push_back(line);
    }
    return out;
  }();
  // Only the page to destination scale of 2 along x applies, so 10,10,60,60 becomes 20,10,120,60;
  // the viewport extent of 2 would have doubled it again. The intersection with 0,0,30,80 is
  // 10,10,30,60 on the page, and the last entry is the full destination.
  EXPECT_EQ(clips, (Lines{"Clip 20,10,120,60", "Clip 20,10,60,60", "Clip 0,0,200,100"}));
}

TEST(MetafilePlayerTest, ShapeRecordsInTheirWmfAndEmfForms) {
  // Point arrays hold x before y in WMF as well, unlike single WMF parameters, so the same 16-bit
  // bytes serve WMF records and the 16-bit EMF ones.
  const auto points16 = Params().I16(1).I16(2).I16(30).I16(40).I16(50).I16(6);
  const auto points32 = Params().I32(1).I32(2).I32(30).I32(40).I32(50).I32(6);
  // Files are played 1:1, so expected coordinates equal the ones written, apart from parameter
  // order. The WMF pie lists its end point 10,0 before its start point 20,10, both y first, and
  // the round rectangle lists corner height 6 before width 8. The EMF ellipse has its corners
  // swapped and must come out with left below right and top below bottom. The zero bounds in the
  // EMF poly records do not keep the shapes from being drawn.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* expected;
  } cases[] = {
      {"WMF polyline",
       WmfWriter().Record(wmf::kPolyline, Params().U16(3).Bytes(points16.Data())).Bytes(kBox),
       "Polyline 1,2 30,40 50,6"},
      {"WMF polygon",
       WmfWriter().Record(wmf::kPolygon, Params().U16(3).Bytes(points16.Data())).Bytes(kBox),
       "PolyPolygon 3 Alternate: 1,2 30,40 50,6"},
      {"WMF poly-polygon, winding",
       WmfWriter()
           .Record(wmf::kSetPolyFillMode, Params().U16(2))
           .Record(wmf::kPolyPolygon, Params().U16(2).U16(1).U16(2).Bytes(points16.Data()))
           .Bytes(kBox),
       "PolyPolygon 1 2 Winding: 1,2 30,40 50,6"},
      {"WMF round rectangle",
       WmfWriter()
           .Record(wmf::kRoundRect, Params().I16(6).I16(8).Bytes(Rect16(1, 2, 30, 40).Data()))
           .Bytes(kBox),
       "RoundRect 1,2,30,40 8x6"},
      {"WMF pie",
       WmfWriter()
           .Record(wmf::kPie,
                   Params().I16(0).I16(10).I16(10).I16(20).Bytes(Rect16(0, 0, 20, 20).Data()))
           .Bytes(kBox),
       "Pie 0,0,20,20 20,10 10,0"},
      {"WMF chord",
       WmfWriter()
           .Record(wmf::kChord,
                   Params().I16(0).I16(10).I16(10).I16(20).Bytes(Rect16(0, 0, 20, 20).Data()))
           .Bytes(kBox),
       "Chord 0,0,20,20 20,10 10,0"},
      {"EMF polyline",
       EmfWriter()
           .Record(emf::kPolyline, Rect32(0, 0, 0, 0).U32(3).Bytes(points32.Data()))
           .Bytes(Page100()),
       "Polyline 1,2 30,40 50,6"},
      {"EMF polygon, 16-bit",
       EmfWriter()
           .Record(emf::kPolygon16, Rect32(0, 0, 0, 0).U32(3).Bytes(points16.Data()))
           .Bytes(Page100()),
       "PolyPolygon 3 Alternate: 1,2 30,40 50,6"},
      {"EMF polyline-to from the current position",
       EmfWriter()
           .Record(emf::kMoveToEx, Params().I32(9).I32(9))
           .Record(emf::kPolylineTo16, Rect32(0, 0, 0, 0).U32(3).Bytes(points16.Data()))
           .Bytes(Page100()),
       "Polyline 9,9 1,2 30,40 50,6"},
      {"EMF poly-polygon",
       EmfWriter()
           .Record(emf::kPolyPolygon,
                   Rect32(0, 0, 0, 0).U32(2).U32(3).U32(1).U32(2).Bytes(points32.Data()))
           .Bytes(Page100()),
       "PolyPolygon 1 2 Alternate: 1,2 30,40 50,6"},
      {"EMF arc",
       EmfWriter()
           .Record(emf::kArc, Rect32(0, 0, 20, 20).I32(20).I32(10).I32(10).I32(0))
           .Bytes(Page100()),
       "Arc 0,0,20,20 20,10 10,0"},
      {"EMF ellipse", EmfWriter().Record(emf::kEllipse, Rect32(30, 40, 1, 2)).Bytes(Page100()),
       "Ellipse 1,2,30,40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Play(c.bytes, {0, 0, 100, 100}).Drawing(), Lines{c.expected}) << c.name;
  }
}

TEST(MetafilePlayerTest, PathsCollectFiguresAndAreFilledOrStrokedAsAWhole) {
  // Plays the same path with the given draw record, so filling and stroking can be compared on
  // identical figures: an open triangle closed by a record, and a rectangle that adds a figure of
  // its own. Nothing between begin and end may reach the canvas by itself.
  const auto path = [](std::uint32_t draw) {
    EmfWriter writer;
    writer
        .Record(emf::kLineTo, Params().I32(50).I32(50))  // outside the path: drawn
        .Record(emf::kBeginPath, Params())
        .Record(emf::kMoveToEx, Params().I32(0).I32(0))
        .Record(emf::kLineTo, Params().I32(10).I32(0))
        .Record(emf::kPolylineTo16, Rect32(0, 0, 0, 0).U32(1).I16(10).I16(10))
        .Record(emf::kCloseFigure, Params())
        .Record(emf::kRectangle, Rect32(20, 20, 30, 30))
        .Record(emf::kEndPath, Params())
        .Record(draw, Params().Bytes(Rect32(0, 0, 0, 0).Data()))
        .Record(draw, Params().Bytes(Rect32(0, 0, 0, 0).Data()));  // the path is used up
    return Play(writer.Bytes(Page100()), {0, 0, 100, 100});
  };
  // Both figures go out in one call, of 3 and 4 points, so that the fill mode can act across them.
  // The closing point is not repeated, since a polygon closes itself.
  const char* kFilled = "PolyPolygon 3 4 Alternate: 0,0 10,0 10,10 20,20 30,20 30,30 20,30";
  auto canvas = path(emf::kFillPath);
  EXPECT_EQ(canvas.Drawing(), (Lines{"Polyline 0,0 50,50", kFilled}));
  // Index 1 is the path, after the line at index 0. A plain fill must have no outline, so the pen
  // is cleared for it, while stroke-and-fill keeps the selected pen.
  EXPECT_EQ(canvas.pens.at(1).style, TPenStyle::Clear);
  canvas = path(emf::kStrokeAndFillPath);
  EXPECT_EQ(canvas.Drawing(), (Lines{"Polyline 0,0 50,50", kFilled}));
  EXPECT_EQ(canvas.pens.at(1).style, TPenStyle::Solid);
  // Stroking yields one polyline per figure. A polyline does not close itself, so each figure
  // repeats its first point: 0,0 for the triangle and 20,20 for the rectangle.
  EXPECT_EQ(path(emf::kStrokePath).Drawing(),
            (Lines{"Polyline 0,0 50,50", "Polyline 0,0 10,0 10,10 0,0",
                   "Polyline 20,20 30,20 30,30 20,30 20,20"}));
}

TEST(MetafilePlayerTest, UnknownRecordsAndCommentsAreSkippedBySize) {
  // The odd records stand between two known shapes. The ellipse comes out right only if the player
  // steps over exactly their stated size and neither stops nor reads their contents as further
  // records.
  WmfWriter wmfFile;
  wmfFile.Record(wmf::kRectangle, Rect16(0, 0, 10, 10))
      .Record(0x0999, Params().U32(0xDEADBEEF).U32(7))
      .Record(wmf::kEscape, Params().U16(15).U16(4).U32(0))
      .Record(wmf::kEllipse, Rect16(0, 0, 10, 10));
  EXPECT_EQ(Play(wmfFile.Bytes(kBox), {0, 0, 100, 100}).Drawing(),
            (Lines{"Rectangle 0,0,10,10", "Ellipse 0,0,10,10"}));

  EmfWriter emfFile;
  // The skipped records have different lengths, 12, 16 and 4 bytes of parameters, so stepping by a
  // fixed size would miss the ellipse.
  emfFile.Record(emf::kRectangle, Rect32(0, 0, 10, 10))
      .Record(999, Params().U32(1).U32(2).U32(3))
      .Record(emf::kGdiComment, Params().U32(12).U32(0x2B464D45).U32(0x4001).U32(0))  // EMF+
      .Record(57, Params().U32(2))  // EMR_SETARCDIRECTION
      .Record(emf::kEllipse, Rect32(0, 0, 10, 10));
  EXPECT_EQ(Play(emfFile.Bytes(Page100()), {0, 0, 100, 100}).Drawing(),
            (Lines{"Rectangle 0,0,10,10", "Ellipse 0,0,10,10"}));
}

TEST(MetafilePlayerTest, WmfTextInCp932WithAJapaneseFontStretchedAlongX) {
  // The conversion result is dereferenced unchecked, so the strings must be representable in code
  // page 932. The text record then counts bytes, not characters: these three characters take two
  // bytes each, so its count is 6.
  const auto face = *Utf8ToCp932("ＭＳ Ｐゴシック");
  const auto text = *Utf8ToCp932("日本語");
  WmfWriter writer;
  // The byte 128 in the font record is the Shift-JIS character set, which tells how the face name
  // and text bytes are to be decoded; the two 1s before it are italic and underline. Alignment 6
  // is centred and 24 is on the baseline. The position is written y first, as 50 then 40.
  writer
      .Record(wmf::kCreateFontIndirect, Params()
                                            .I16(-20)
                                            .I16(0)
                                            .I16(0)
                                            .I16(0)
                                            .I16(700)
                                            .Bytes({1, 1, 0, 128, 0, 0, 0, 0})
                                            .Bytes(face)
                                            .Bytes({0}))
      .Record(wmf::kSelectObject, Params().U16(0))
      .Record(wmf::kSetTextColor, Params().U32(kRed))
      .Record(wmf::kSetBkMode, Params().U16(1))
      .Record(wmf::kSetTextAlign, Params().U16(6 | 24))
      .Record(wmf::kTextOut, Params()
                                 .U16(static_cast<std::uint16_t>(text.size()))
                                 .Text(std::string(text.begin(), text.end()), 2)
                                 .I16(50)
                                 .I16(40));
  // The 100 x 100 box goes onto 200 x 100, so only x doubles. The text moves from x 40 to 80, the
  // font height stays at -20, and the horizontal factor of 2 has to travel as the font's stretch.
  const auto canvas = Play(writer.Bytes(kBox), {0, 0, 200, 100});
  EXPECT_EQ(canvas.Drawing(), Lines{"Text 80,50 '日本語' Center Baseline"});
  const TCanvasFont& font = canvas.fonts.at(0);
  EXPECT_EQ(font.face, "ＭＳ Ｐゴシック");
  EXPECT_EQ(font.height, -20);
  EXPECT_DOUBLE_EQ(font.stretch, 2.0);
  EXPECT_EQ(font.weight, 700);
  EXPECT_TRUE(font.italic);
  EXPECT_TRUE(font.underline);
  EXPECT_EQ(font.color, kRed);
  // The entry just before the text must be the background setting. Background mode 1 in the record
  // means transparent, which the canvas logs as 0, followed by the untouched default colour,
  // white.
  EXPECT_EQ(canvas.log.at(canvas.log.size() - 2), "Background 0 16777215");
}

TEST(MetafilePlayerTest, EmfTextInUtf16WithAnOpaqueClippedBox) {
  const std::u16string text = u"Größe 日本";
  EmfWriter writer;
  // The face name field is 64 bytes and "Arial" takes 10, hence the padding of 64 - 10. The text
  // offset of 76 counts from the start of the record: its 8-byte type and size plus the 68 bytes
  // of fields before the text. Adding or removing a field means changing that number. Options 2
  // and 4 ask for an opaque and a clipped box.
  writer
      .Record(emf::kExtCreateFontIndirectW, Params()
                                                .U32(1)
                                                .I32(-12)
                                                .I32(0)
                                                .I32(900)
                                                .I32(0)
                                                .I32(400)
                                                .Bytes({0, 0, 0, 1, 0, 0, 0, 0})
                                                .Utf16(u"Arial")
                                                .Zeros(64 - 10))
      .Record(emf::kSelectObject, Params().U32(1))
      .Record(emf::kSetBkColor, Params().U32(kGreen))
      .Record(emf::kExtTextOutW, Rect32(0, 0, 0, 0)
                                     .U32(1)
                                     .F32(1)
                                     .F32(1)
                                     .I32(10)
                                     .I32(20)
                                     .U32(static_cast<std::uint32_t>(text.size()))
                                     .U32(76)
                                     .U32(2 | 4)
                                     .Bytes(Rect32(5, 15, 60, 30).Data())
                                     .U32(0)
                                     .Utf16(text));
  const auto canvas = Play(writer.Bytes(Page100()), {0, 0, 100, 100});
  // The box is filled with the background colour before the text, as the other order would cover
  // it.
  EXPECT_EQ(canvas.Drawing(), (Lines{"FillRect 5,15,60,30 " + std::to_string(kGreen),
                                     "Text 10,20 'Größe 日本' Left Top"}));
  // The fill is drawing 0 and the text drawing 1, so the font to check is the second one. The
  // escapement is in tenths of a degree, so 900 is a quarter turn.
  EXPECT_EQ(canvas.fonts.at(1).face, "Arial");
  EXPECT_EQ(canvas.fonts.at(1).escapement, 900);
  // The clip holds the text box itself rather than the whole destination, which shows that the
  // clipping option took effect.
  EXPECT_EQ(canvas.clip, (TRect{5, 15, 60, 30}));
}

Raster Quadrants() {
  // Pixels are stored top row first as opaque ARGB, the order in which the bitmap test expects a
  // decoded DIB.
  Raster raster = MakeRaster(2, 2);
  raster.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};  // red green / blue white
  return raster;
}

// An EMF StretchDIBits record drawing the source rectangle of a 40-byte-header `dib` into
// 40x20 units at 5,5, its header and pixels stored apart.
EmfWriter StretchDiBitsAt5x5(const std::vector<std::uint8_t>& dib, std::int32_t sx, std::int32_t sy,
                             std::int32_t sw, std::int32_t sh) {
  // The fields up to the bitmap take 80 bytes, including the record's type and size, so the header
  // sits at offset 80 and the pixels at 120. The DIB must be at least 40 bytes long and have no
  // colour table, or the pixel offset and size would be wrong.
  const std::uint32_t headerSize = 40;
  EmfWriter file;
  file.Record(emf::kStretchDiBits, Rect32(0, 0, 0, 0)
                                       .I32(5)
                                       .I32(5)
                                       .I32(sx)
                                       .I32(sy)
                                       .I32(sw)
                                       .I32(sh)
                                       .U32(80)
                                       .U32(headerSize)
                                       .U32(80 + headerSize)
                                       .U32(static_cast<std::uint32_t>(dib.size() - headerSize))
                                       .U32(0)
                                       .U32(0xCC0020)
                                       .I32(40)
                                       .I32(20)
                                       .Bytes(dib));
  return file;
}

TEST(MetafilePlayerTest, BitmapRecordsStretchTheirSourceRectangle) {
  test::DibSpec spec;
  // Four different colours make a flip, a mirror or a wrong crop visible in the pixels, which the
  // logged size alone would not show.
  spec.width = spec.height = 2;
  spec.pixels = test::PackRows({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, 24);
  const auto dib = test::WriteDib(spec);
  // StretchDIB: rop, usage, source h, w, y, x (rows from the bottom), dest h, w, y, x.
  WmfWriter whole, bottomLeft, mirrored;
  // Reading the last four values backwards gives x 20, y 10, width 60 and height 50, hence the
  // expected 20,10,80,60.
  whole.Record(wmf::kStretchDib, Params()
                                     .U32(0xCC0020)
                                     .U16(0)
                                     .I16(2)
                                     .I16(2)
                                     .I16(0)
                                     .I16(0)
                                     .I16(50)
                                     .I16(60)
                                     .I16(10)
                                     .I16(20)
                                     .Bytes(dib));
  bottomLeft.Record(
      wmf::kStretchDib,
      Params().U32(0xCC0020).U16(0).I16(1).I16(1).I16(0).I16(0).I16(10).I16(10).I16(0).I16(0).Bytes(
          dib));
  // A width of -10 from x 10 runs left to 0. The destination comes out in normal order as
  // 0,0,10,10 and the mirroring moves into the pixels: each row is reversed, green before red and
  // white before blue, with the rows in their old order.
  mirrored.Record(wmf::kStretchDib, Params()
                                        .U32(0xCC0020)
                                        .U16(0)
                                        .I16(2)
                                        .I16(2)
                                        .I16(0)
                                        .I16(0)
                                        .I16(10)
                                        .I16(-10)
                                        .I16(0)
                                        .I16(10)
                                        .Bytes(dib));
  auto canvas = Play(whole.Bytes(kBox), {0, 0, 100, 100});
  EXPECT_EQ(canvas.Drawing(), Lines{"StretchDraw 20,10,80,60 2x2"});
  canvas = Play(bottomLeft.Bytes(kBox), {0, 0, 100, 100});
  EXPECT_EQ(canvas.Drawing(), Lines{"StretchDraw 0,0,10,10 1x1"});
  // The source at 0,0 is counted from the bottom row, so the single pixel taken is blue. Counting
  // from the top would give red.
  EXPECT_EQ(canvas.lastRaster.pixels, PixelBuffer{0xFF0000FF});
  canvas = Play(mirrored.Bytes(kBox), {0, 0, 100, 100});
  EXPECT_EQ(canvas.Drawing(), Lines{"StretchDraw 0,0,10,10 2x2"});
  EXPECT_EQ(canvas.lastRaster.pixels,
            (PixelBuffer{0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF}));

  // EMF StretchDIBits with header and pixels apart.
  canvas = Play(StretchDiBitsAt5x5(dib, 0, 0, 2, 2).Bytes(Page100()), {0, 0, 100, 100});
  EXPECT_EQ(canvas.Drawing(), Lines{"StretchDraw 5,5,45,25 2x2"});
  EXPECT_EQ(canvas.lastRaster.pixels, Quadrants().pixels);
}

// Found by fuzzing: source fields near the 32-bit limits once overflowed when summed. Such a
// source lies outside the bitmap, so nothing of it is drawn, and nothing overflows.
TEST(MetafilePlayerTest, SourceRectanglesAtThe32BitLimitsDrawNothing) {
  test::DibSpec spec;
  spec.width = spec.height = 2;
  spec.pixels = test::PackRows({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, 24);
  const auto dib = test::WriteDib(spec);
  // One value fills position and size alike. Twice 2147483647 does not fit in 32 bits, and neither
  // does twice the minimum, which also makes the width and height negative.
  for (const std::int32_t edge : {INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(edge);
    const auto canvas =
        Play(StretchDiBitsAt5x5(dib, edge, edge, edge, edge).Bytes(Page100()), {0, 0, 100, 100});
    // The log must hold no drawing at all, not even a stretch of an empty bitmap.
    EXPECT_EQ(canvas.Drawing(), Lines{});
  }
}

}  // namespace
}  // namespace forms
