// The EMF records: fields at fixed offsets turned into device-context changes and drawing
// calls.
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/metafile/AnsiText.h"
#include "forms/graphics/metafile/EmfRecords.h"
#include "forms/graphics/metafile/MetafilePlayer.h"
#include "forms/graphics/metafile/Playback.h"

namespace forms::metafile {
namespace {

using namespace emf;

// One record's fields by byte offset from the record's start; every read is checked.
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> record) : in_(record, "metafile record") {}
  std::uint64_t Size() const { return in_.Size(); }
  std::uint32_t U(std::uint64_t offset) const { return in_.U32(offset); }
  // Coordinates come back as double, so sums and products such as a height minus an origin, or an
  // extent times a ratio, cannot overflow 32-bit integers.
  double I(std::uint64_t offset) const { return in_.I32(offset); }
  // A NaN or infinite float is read as 0, so a damaged transform cannot spread non-finite values
  // into later coordinates.
  double F(std::uint64_t offset) const {
    const float value = std::bit_cast<float>(in_.U32(offset));
    return std::isfinite(value) ? value : 0.0;
  }
  PointF Point(std::uint64_t offset) const { return {I(offset), I(offset + 4)}; }
  std::pair<PointF, PointF> Rect(std::uint64_t offset) const {
    return {Point(offset), Point(offset + 8)};
  }
  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t count) const {
    return in_.Bytes(offset, count);
  }
  // `count` points of 32-bit (or, `small`, 16-bit) coordinates from `offset` on.
  std::vector<PointF> Points(std::uint64_t offset, std::uint64_t count, bool small) const {
    const std::uint64_t unit = small ? 2 : 4;
    // The whole array is checked before the reserve, because `count` comes from the file and could
    // ask for billions of points. With a 64-bit product, 3 small points need 3 * 2 * 2 = 12 bytes.
    in_.Need(offset, count * 2 * unit);
    std::vector<PointF> points;
    points.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t at = offset + i * 2 * unit;
      if (small) {
        // The cast through int16_t restores the sign: 0xFFFF is -1, not 65535.
        points.push_back(
            {double(std::int16_t(in_.U16(at))), double(std::int16_t(in_.U16(at + 2)))});
      } else {
        points.push_back({I(at), I(at + 4)});
      }
    }
    return points;
  }

 private:
  ByteReader in_;
};

// A range test is enough because the 16-bit point records have consecutive type numbers. Poly
// depends on the same run when it maps them to their 32-bit twins.
bool Small(std::uint32_t type) { return type >= kPolyBezier16 && type <= kPolyPolygon16; }

// Cubic Bézier segments (start, control, control, end; each end starts the next) as lines.
std::vector<PointF> FlattenBezier(const std::vector<PointF>& points) {
  constexpr int kSteps = 16;
  std::vector<PointF> out;
  if (points.empty()) return out;
  out.reserve(1 + (points.size() - 1) / 3 * kSteps);  // a path may hold a million of them
  out.push_back(points[0]);
  // Each round takes three new points and uses the previous end as its start. One or two points
  // left over at the end do not make a segment and are dropped.
  for (std::size_t i = 1; i + 2 < points.size(); i += 3) {
    const PointF p0 = points[i - 1], p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
    // Steps start at 1 because the segment's start is already in the output. Four input points
    // give 1 + 16 = 17 output points.
    for (int step = 1; step <= kSteps; ++step) {
      const double t = double(step) / kSteps, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      out.push_back(
          {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
  }
  return out;
}

// Plays the single-figure point records, 16-bit and 32-bit alike. The "To" forms are turned into
// ordinary figures by putting the current position in front, then curves are flattened, so the
// playback receives only polygons and polylines.
void Poly(Playback& pb, const Fields& f, std::uint32_t type) {
  const bool small = Small(type);
  // Shifts a 16-bit type onto its 32-bit twin, so the tests below need only one set of names.
  const std::uint32_t base = small ? type - kPolyBezier16 + kPolyBezier : type;
  std::vector<PointF> points = f.Points(28, f.U(24), small);
  pb.Budget().Spend(static_cast<std::int64_t>(points.size()));
  const bool fromCurrent = base == kPolyBezierTo || base == kPolylineTo;
  if (fromCurrent) {
    // Without points there is no last point to move to, so the current position stays and nothing
    // is drawn.
    if (points.empty()) return;
    // The old position has to be inserted before the next line overwrites it. For a curve it also
    // supplies the start point that the record leaves out.
    points.insert(points.begin(), pb.State().position);
    pb.State().position = points.back();
  }
  if (base == kPolyBezier || base == kPolyBezierTo) {
    // Paid for before the flattened points are made.
    pb.Budget().Spend(static_cast<std::int64_t>(points.size()) * 16 / 3);
    // The charge above covers the result: 4 points cost 4 * 16 / 3 = 21 units and flatten to 17
    // points.
    points = FlattenBezier(points);
  }
  if (base == kPolygon) {
    // PolyPolygon takes a list of counts, so a single polygon is passed as a list of one.
    const int count[] = {static_cast<int>(points.size())};
    pb.PolyPolygon(points, count);
  } else {
    pb.Polyline(points, fromCurrent);
  }
}

// Plays records holding several figures: the figure count at 24, the point total at 28, one count
// per figure from 32 on, then all points in one run.
void PolyPoly(Playback& pb, const Fields& f, std::uint32_t type) {
  const bool small = Small(type);
  const std::uint64_t polygons = f.U(24), total = f.U(28);
  f.Bytes(32, polygons * 4);  // the counts must lie in the record before they are read
  std::vector<int> counts;
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < polygons; ++i) {
    // The clamp keeps a huge count positive when it becomes an int. The sum is kept in 64 bits so
    // that many large counts cannot wrap round to the declared total.
    counts.push_back(static_cast<int>(std::min<std::uint32_t>(f.U(32 + i * 4), 1u << 30)));
    sum += static_cast<std::uint64_t>(counts.back());
  }
  // The equality is what keeps the later subspans inside `points`: counts 3 and 4 need a total of
  // exactly 7.
  if (sum != total) throw EInvalidGraphic("metafile poly-polygon counts do not add up");
  // The points begin right after the counts, so two figures put them at 32 + 2 * 4 = 40.
  const auto points = f.Points(32 + polygons * 4, total, small);
  const bool closed = type == kPolyPolygon || type == kPolyPolygon16;
  if (closed) {
    pb.PolyPolygon(points, counts);
    return;
  }
  std::size_t start = 0;
  // Each open figure is drawn by itself as a slice of the shared points. Counts 3 and 4 give
  // slices starting at 0 and 3.
  for (int count : counts) {
    pb.Polyline(std::span(points).subspan(start, static_cast<std::size_t>(count)));
    start += static_cast<std::size_t>(count);
  }
}

void CreatePen(Playback& pb, const Fields& f) {
  // Only the x part of the pen's width, at offset 16, is used; the y part at 20 is not read. The
  // pen goes into the slot the record names at offset 8.
  GdiPen pen{PenStyleOf(f.U(12)), f.I(16), ColorRef(f.U(24)), false};
  pb.Dc().CreateAt(f.U(8), pen);
}

void ExtCreatePen(Playback& pb, const Fields& f) {
  const std::uint32_t style = f.U(28);
  // The pen type sits in bits 16 to 19 of the style, where 0x10000 means geometric. PenStyleOf
  // looks only at the low four bits, so both can read the same value.
  GdiPen pen{PenStyleOf(style), double(f.U(32)), ColorRef(f.U(40)), (style & 0xF0000) == 0x10000};
  if (f.U(36) == 1) pen.style = TPenStyle::Clear;  // a pen whose brush is hollow
  pb.Dc().CreateAt(f.U(8), pen);
}

void CreateBrush(Playback& pb, const Fields& f) {
  const TColor color = ColorRef(f.U(16));
  // BrushOf gives nullopt for a style it does not translate. The slot is then filled with a solid
  // brush of the record's colour, so a later select still finds an object.
  pb.Dc().CreateAt(
      f.U(8),
      BrushOf(f.U(12), color, f.U(20)).value_or(GdiBrush{TBrushStyle::Solid, color, nullptr}));
}

// A DIB kept as header and palette at one offset and pixels at another, joined into one
// block with the pixels at `pixelOffset`; empty when the record has no header.
struct JoinedDib {
  std::vector<std::uint8_t> bytes;
  std::size_t pixelOffset = 0;
};

// Reads four consecutive fields from `headerAt` on: header offset, header size, pixel offset and
// pixel size. The offsets count from the start of the record, and both blocks are checked before
// anything is copied.
JoinedDib RecordDibBytes(const Fields& f, std::uint64_t headerAt) {
  const std::uint64_t offBmi = f.U(headerAt), cbBmi = f.U(headerAt + 4);
  const std::uint64_t offBits = f.U(headerAt + 8), cbBits = f.U(headerAt + 12);
  // Returns before the other blocks are read, so a record without a bitmap may carry meaningless
  // offsets. Callers recognise this case by the empty `bytes`.
  if (cbBmi == 0) return {};
  JoinedDib dib;
  const auto header = f.Bytes(offBmi, cbBmi), bits = f.Bytes(offBits, cbBits);
  dib.bytes.reserve(header.size() + bits.size());
  dib.bytes.insert(dib.bytes.end(), header.begin(), header.end());
  dib.bytes.insert(dib.bytes.end(), bits.begin(), bits.end());
  // The pixels follow the header directly in the joined block, whatever gap lay between them in
  // the record. A header of 40 bytes puts them at 40.
  dib.pixelOffset = header.size();
  return dib;
}

// Gives null when the record has no bitmap. The record index goes along because the document keeps
// its bitmaps by that index.
std::shared_ptr<const EmbeddedBitmap> RecordDib(Playback& pb, const Fields& f, std::size_t index,
                                                std::uint64_t headerAt) {
  const JoinedDib dib = RecordDibBytes(f, headerAt);
  if (dib.bytes.empty()) return nullptr;
  return pb.Dib(index, dib.bytes, dib.pixelOffset);
}

void CreatePatternBrush(Playback& pb, const Fields& f, std::size_t index) {
  const JoinedDib dib = RecordDibBytes(f, 16);
  auto pattern = dib.bytes.empty() ? nullptr : pb.Pattern(index, dib.bytes, dib.pixelOffset);
  // Mid-grey stands in when there is no usable pattern, so the slot is filled either way.
  GdiBrush brush{TBrushStyle::Solid, RGBColor(128, 128, 128), nullptr};
  if (pattern) brush = {TBrushStyle::Pattern, clBlack, std::move(pattern)};
  pb.Dc().CreateAt(f.U(8), brush);
}

void CreateFont(Playback& pb, const Fields& f) {
  GdiFont font;
  font.height = f.I(12);
  // Escapement is in tenths of a degree, so 3600 is a full turn. The remainder keeps its sign:
  // 4500 becomes 900 and -4500 becomes -900.
  font.escapement = static_cast<int>(std::fmod(f.I(20), 3600));
  // Clamping comes before the conversion and holds the weight to the 0 to 1000 range.
  font.weight = static_cast<int>(std::clamp(f.I(28), 0.0, 1000.0));
  const auto flags = f.Bytes(32, 4);
  font.italic = flags[0] != 0;
  font.underline = flags[1] != 0;
  font.strikeOut = flags[2] != 0;
  font.charset = flags[3];
  // The name field is at most 32 UTF-16 units, or 64 bytes. A shorter record gives a shorter name;
  // the inner min keeps the unsigned subtraction from wrapping below zero.
  auto face =
      f.Bytes(40, std::min<std::uint64_t>(64, f.Size() - std::min<std::uint64_t>(40, f.Size())));
  // Goes two bytes at a time, since a single zero byte is normal in UTF-16: "A" is 41 00. Only a
  // pair of zeros ends the name, and what follows it is padding.
  for (std::size_t i = 0; i + 1 < face.size(); i += 2) {
    if (face[i] == 0 && face[i + 1] == 0) {
      face = face.first(i);
      break;
    }
  }
  font.face = DecodeUtf16Le(face);
  pb.Dc().CreateAt(f.U(8), font);
}

void Text(Playback& pb, const Fields& f, bool wide) {
  const PointF at = f.Point(36);
  const std::uint64_t chars = f.U(44), offString = f.U(48), options = f.U(52);
  // The length is in characters, so wide text takes two bytes for each. The product is made in 64
  // bits and then checked against the record.
  const auto bytes = f.Bytes(offString, chars * (wide ? 2 : 1));
  std::optional<std::pair<PointF, PointF>> box;
  const auto [a, b] = f.Rect(56);
  // An empty or inverted rectangle counts as no box, so the text is passed on without one.
  if (b.x > a.x && b.y > a.y) box = {a, b};
  // Narrow text is decoded with the charset of the font selected at this moment, so the order of
  // select and text records matters.
  pb.Text(at, wide ? DecodeUtf16Le(bytes) : DecodeAnsi(bytes, pb.State().font.charset),
          static_cast<std::uint32_t>(options), box);
}

void Blit(Playback& pb, const Fields& f, std::uint32_t type, std::size_t index) {
  const PointF at = f.Point(24), size = f.Point(32);
  const std::uint32_t rop = f.U(40);
  const auto bitmap = RecordDib(pb, f, index, 84);
  // A blit without a source bitmap is a plain fill with the current brush, combined as the raster
  // operation says.
  if (!bitmap) return pb.PatternBlit(at, size, rop);
  // Only the stretching record has source extents, at 100 and 104. The plain one copies at equal
  // size, so the destination size serves for both.
  const double sw = type == kStretchBlt ? f.I(100) : size.x;
  const double sh = type == kStretchBlt ? f.I(104) : size.y;
  pb.Bitmap(at, size, *bitmap, SourceRect(f.I(44), f.I(48), sw, sh), rop);
}

// Source rectangles of the DIB records count rows from the bottom of a bottom-up bitmap.
void DibBlit(Playback& pb, const Fields& f, std::uint32_t type, std::size_t index) {
  const auto bitmap = RecordDib(pb, f, index, 48);
  if (!bitmap) return;
  const double sx = f.I(32), sy = f.I(36), sw = f.I(40), sh = f.I(44);
  // Twelve bytes are enough to reach the end of the height field in a 40-byte style header, and
  // that is also the whole length of the older core header.
  const auto header = f.Bytes(f.U(48), 12);
  // A negative height marks a top-down bitmap, and its sign is the top bit of byte 11. Headers
  // shorter than 40 bytes lay out their fields differently, so the bit is not tested for them.
  const bool topDown = (header[0] | header[1] << 8) >= 40 && (header[11] & 0x80);
  // Turns a row counted from the bottom into one counted from the top. With a height of 100, sy 10
  // and sh 20, the source starts at row 100 - 10 - 20 = 70.
  const TRect source = SourceRect(sx, topDown ? sy : bitmap->Height() - sy - sh, sw, sh);
  if (type == kStretchDiBits) {
    pb.Bitmap(f.Point(24), f.Point(72), *bitmap, source, f.U(68));
  } else {
    // This record has no destination size or raster operation of its own, so the source size is
    // used and the pixels are copied as they are.
    pb.Bitmap(f.Point(24), {sw, sh}, *bitmap, source, kRopSrcCopy);
  }
}

void WorldTransform(Playback& pb, const Fields& f, std::uint32_t mode) {
  const Affine given{f.F(8), f.F(12), f.F(16), f.F(20), f.F(24), f.F(28)};
  Affine& world = pb.State().world;
  switch (mode) {
    case 1:
      world = Affine{};
      break;
    case 2:
      // Mode 2 applies the record's matrix first and the existing transform after it; mode 3 is
      // the reverse. The order matters: scaling by 2 and then moving by 10 takes 1 to 12, while
      // moving first gives 22.
      world = given.Then(world);
      break;
    case 3:
      world = world.Then(given);
      break;
    case 4:
      world = given;
      break;
    default:
      break;
  }
}

void ScaleExtent(PointF& extent, const Fields& f) {
  // A zero divisor on either axis leaves both extents unchanged. Otherwise an extent of 100 scaled
  // by 3 / 2 becomes 150.
  if (f.I(12) != 0 && f.I(20) != 0) {
    extent = {extent.x * f.I(8) / f.I(12), extent.y * f.I(16) / f.I(20)};
  }
}

// The clip is a rectangle here: a region clips to its bounding box, which is exact for the
// common case of one rectangle. Combining modes other than AND and COPY are ignored.
void SelectClipRegion(Playback& pb, const Fields& f) {
  constexpr std::uint32_t kRgnAnd = 1, kRgnCopy = 5;
  const std::uint32_t mode = f.U(12);
  if (mode != kRgnAnd && mode != kRgnCopy) return;
  if (f.U(8) == 0) {
    if (mode == kRgnCopy) pb.ResetClip();  // no region: no clipping
    return;
  }
  const auto [a, b] = f.Rect(32);  // the region header's bounds, in page pixels
  // Copy replaces the old clip, so that is dropped before the new bounds are applied. For AND it
  // stays, and the bounds narrow it further.
  if (mode == kRgnCopy) pb.ResetClip();
  pb.IntersectPageClip(a, b);
}

// Handles the records that change the device context or the current path. The return value tells
// whether the type was known here, so that PlayEmfRecord can offer the record to the next group.
bool PlayState(Playback& pb, const Fields& f, std::uint32_t type) {
  DcState& s = pb.State();
  switch (type) {
    case kSaveDc:
      pb.Dc().Save();
      break;
    case kRestoreDc:
      pb.Restore(static_cast<int>(f.I(8)));
      break;
    case kSetMapMode:
      pb.Dc().SetMapMode(static_cast<int>(f.U(8)));
      break;
    case kSetWindowOrgEx:
      s.windowOrg = f.Point(8);
      break;
    case kSetWindowExtEx:
      s.windowExt = f.Point(8);
      break;
    case kSetViewportOrgEx:
      s.viewportOrg = f.Point(8);
      break;
    case kSetViewportExtEx:
      s.viewportExt = f.Point(8);
      break;
    case kScaleWindowExtEx:
      ScaleExtent(s.windowExt, f);
      break;
    case kScaleViewportExtEx:
      ScaleExtent(s.viewportExt, f);
      break;
    case kSetWorldTransform:
      WorldTransform(pb, f, 4);
      // This record has the same matrix layout as the modifying one but no mode field, so mode 4,
      // plain replacement, is passed in.
      break;
    case kModifyWorldTransform:
      WorldTransform(pb, f, f.U(32));
      break;
    case kSetBkMode:
      s.bkOpaque = f.U(8) == 2;
      break;
    case kSetBkColor:
      s.bkColor = ColorRef(f.U(8));
      break;
    case kSetTextColor:
      s.textColor = ColorRef(f.U(8));
      break;
    case kSetTextAlign:
      s.textAlign = f.U(8);
      break;
    case kSetPolyFillMode:
      s.fillMode = f.U(8) == 2 ? TFillMode::Winding : TFillMode::Alternate;
      break;
    case kIntersectClipRect:
      pb.IntersectClip(f.Rect(8).first, f.Rect(8).second);
      break;
    case kExtSelectClipRgn:
      SelectClipRegion(pb, f);
      break;
    case kSelectObject:
      pb.Dc().Select(f.U(8));
      break;
    case kDeleteObject:
      pb.Dc().Delete(f.U(8));
      break;
    case kMoveToEx:
      pb.MoveTo(f.Point(8));
      break;
    case kBeginPath:
      pb.BeginPath();
      break;
    case kEndPath:
      pb.EndPath();
      break;
    case kAbortPath:
      pb.AbortPath();
      break;
    case kCloseFigure:
      pb.CloseFigure();
      break;
    case kFillPath:
      // The first flag asks for the outline and the second for the interior.
      pb.DrawPath(false, true);
      break;
    case kStrokePath:
      pb.DrawPath(true, false);
      break;
    case kStrokeAndFillPath:
      pb.DrawPath(true, true);
      break;
    default:
      return false;
  }
  return true;
}

// Handles the records that fill a slot of the object table. Creating an object does not select it;
// that takes a separate select record.
bool PlayObjects(Playback& pb, const Fields& f, std::uint32_t type, std::size_t index) {
  switch (type) {
    case kCreatePen:
      CreatePen(pb, f);
      break;
    case kExtCreatePen:
      ExtCreatePen(pb, f);
      break;
    case kCreateBrushIndirect:
      CreateBrush(pb, f);
      break;
    case kCreateDibPatternBrushPt:
      CreatePatternBrush(pb, f, index);
      break;
    case kExtCreateFontIndirectW:
      CreateFont(pb, f);
      break;
    default:
      return false;
  }
  return true;
}

TArcShape ArcShapeOf(std::uint32_t type) {
  return type == kChord ? TArcShape::Chord : type == kPie ? TArcShape::Pie : TArcShape::Arc;
}

bool PlayDrawing(Playback& pb, const Fields& f, std::uint32_t type, std::size_t index) {
  switch (type) {
    case kPolyBezier:
    case kPolygon:
    case kPolyline:
    case kPolyBezierTo:
    case kPolylineTo:
    case kPolyBezier16:
    case kPolygon16:
    case kPolyline16:
    case kPolyBezierTo16:
    case kPolylineTo16:
      Poly(pb, f, type);
      break;
    case kPolyPolyline:
    case kPolyPolygon:
    case kPolyPolyline16:
    case kPolyPolygon16:
      PolyPoly(pb, f, type);
      break;
    case kLineTo:
      pb.LineTo(f.Point(8));
      break;
    case kRectangle:
      pb.Rectangle(f.Rect(8).first, f.Rect(8).second);
      break;
    case kRoundRect:
      pb.RoundRect(f.Rect(8).first, f.Rect(8).second, f.Point(24));
      break;
    case kEllipse:
      pb.Ellipse(f.Rect(8).first, f.Rect(8).second);
      break;
    case kArc:
    case kChord:
    case kPie:
    case kArcTo:
      pb.Arc(ArcShapeOf(type), f.Rect(8).first, f.Rect(8).second, f.Point(24), f.Point(32));
      break;
    case kSetPixelV:
      pb.Pixel(f.Point(8), ColorRef(f.U(16)));
      break;
    case kExtTextOutA:
      Text(pb, f, false);
      break;
    case kExtTextOutW:
      Text(pb, f, true);
      break;
    case kBitBlt:
    case kStretchBlt:
      Blit(pb, f, type, index);
      break;
    case kSetDiBitsToDevice:
    case kStretchDiBits:
      DibBlit(pb, f, type, index);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace

void PlayEmfRecord(Playback& pb, std::size_t index) {
  const Record& record = pb.Document().records[index];
  // Fields sees only this record's bytes, so an offset inside the record cannot reach into its
  // neighbours.
  const Fields f(pb.Document().RecordBytes(record));
  // The three groups are tried in turn, and the first that knows the type ends the search. A type
  // unknown to all of them draws nothing and raises no error.
  if (PlayState(pb, f, record.type)) return;
  if (PlayObjects(pb, f, record.type, index)) return;
  PlayDrawing(pb, f, record.type, index);
  // Skipped: comments (EMF+ included: an "EMF+ dual" file's EMF records draw the same
  // picture), clipping to paths, regions other than "none", palettes, and modes without a
  // visible effect here.
}

}  // namespace forms::metafile
