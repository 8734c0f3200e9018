// The WMF records: parameters (stored last first) turned into device-context changes and
// drawing calls.
#include <string>
#include <vector>

#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/metafile/AnsiText.h"
#include "forms/graphics/metafile/MetafilePlayer.h"
#include "forms/graphics/metafile/Playback.h"
#include "forms/graphics/metafile/WmfRecords.h"

namespace forms::metafile {
namespace {

using namespace wmf;

// The parameters of one record; every read is checked against the record's size.
class Params {
 public:
  // Drops the 6-byte size and function header, so word 0 is the first parameter. The record must
  // hold at least those 6 bytes, which ReadRecords has checked for each record it lists.
  explicit Params(std::span<const std::uint8_t> record)
      : in_(record.subspan(kRecordHeaderSize), "metafile record") {}
  std::uint64_t Size() const { return in_.Size(); }
  // The cast brings back the sign: 0xFFFF reads as -1 here, while U gives 65535 for the same word.
  double S(std::uint64_t word) const { return static_cast<std::int16_t>(in_.U16(word * 2)); }
  std::uint16_t U(std::uint64_t word) const { return in_.U16(word * 2); }
  std::uint32_t U32(std::uint64_t word) const { return in_.U32(word * 2); }
  // Offsets in Bytes and From count bytes, unlike the word indices of S, U and U32: word 4 is byte
  // 8.
  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t count) const {
    return in_.Bytes(offset, count);
  }
  std::span<const std::uint8_t> From(std::uint64_t offset) const {
    // Checked before the subtraction below, which is unsigned and would wrap to a huge count for
    // an offset past the end.
    in_.Need(offset, 0);
    return in_.Bytes(offset, in_.Size() - offset);
  }
  // `count` (x, y) pairs from word `word` on.
  std::vector<PointF> Points(std::uint64_t word, std::uint64_t count) const {
    // The whole run is checked before memory is reserved, so a count larger than the record can
    // back allocates nothing. A point takes 4 bytes, x first, whereas single points among the
    // parameters are stored y first.
    in_.Need(word * 2, count * 4);
    std::vector<PointF> points;
    points.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      points.push_back({S(word + 2 * i), S(word + 2 * i + 1)});
    }
    return points;
  }

 private:
  ByteReader in_;
};

// A rectangle stored bottom, right, top, left from word `word` on.
std::pair<PointF, PointF> Box(const Params& p, std::uint64_t word) {
  // Gives the top-left and bottom-right corners as stored, without sorting them: words 40, 30, 20,
  // 10 become (10, 20) and (30, 40).
  return {{p.S(word + 3), p.S(word + 2)}, {p.S(word + 1), p.S(word)}};
}

void CreatePen(Playback& pb, const Params& p) {
  GdiPen pen;
  pen.style = PenStyleOf(p.U(0));
  // The width is stored as an (x, y) pair of which only x is used; word 2 is passed over, which
  // puts the colour at words 3 and 4.
  pen.width = p.S(1);
  pen.color = ColorRef(p.U32(3));
  pb.Dc().Create(pen);
}

void CreateBrush(Playback& pb, const Params& p) {
  const TColor color = ColorRef(p.U32(1));
  // When BrushOf has no brush for the style and hatch, a solid one in the same colour is created,
  // so the record still fills its slot in the object table.
  pb.Dc().Create(
      BrushOf(p.U(0), color, p.U(3)).value_or(GdiBrush{TBrushStyle::Solid, color, nullptr}));
}

void CreateFont(Playback& pb, const Params& p) {
  GdiFont font;
  font.height = p.S(0);
  font.escapement = static_cast<int>(p.S(2));
  font.weight = static_cast<int>(p.S(4));
  // Byte 10 is word 5, just after height, width, escapement, orientation and weight. Only the
  // first four of these eight bytes are used; the face name follows them at byte 18.
  const auto flags = p.Bytes(10, 8);
  font.italic = flags[0] != 0;
  font.underline = flags[1] != 0;
  font.strikeOut = flags[2] != 0;
  font.charset = flags[3];
  auto face = p.From(18);
  // A name that fills all 32 bytes has no terminating zero, and a record may end sooner than that,
  // so the length is capped here and then cut at the first zero, if there is one.
  face = face.first(std::min<std::size_t>(face.size(), 32));
  for (std::size_t i = 0; i < face.size(); ++i) {
    if (face[i] == 0) {
      face = face.first(i);
      break;
    }
  }
  // Needs the charset read above, since that selects how the name's bytes are decoded.
  font.face = DecodeAnsi(face, font.charset);
  pb.Dc().Create(font);
}

void CreatePatternBrush(Playback& pb, const Params& p, std::size_t index) {
  auto pattern = pb.Pattern(index, p.From(4));
  if (pattern) {
    pb.Dc().Create(GdiBrush{TBrushStyle::Pattern, clBlack, std::move(pattern)});
  } else {
    // A pattern that cannot be had becomes mid-grey, and the slot is taken all the same, keeping
    // later object indices right.
    pb.Dc().Create(GdiBrush{TBrushStyle::Solid, RGBColor(128, 128, 128), nullptr});
  }
}

void Poly(Playback& pb, const Params& p, bool closed) {
  const auto points = p.Points(1, p.U(0));
  if (closed) {
    // A closed figure is drawn as a PolyPolygon call with a single count.
    const int count[] = {static_cast<int>(points.size())};
    pb.PolyPolygon(points, count);
  } else {
    pb.Polyline(points);
  }
}

void PolyPolygon(Playback& pb, const Params& p) {
  const std::uint16_t polygons = p.U(0);
  std::vector<int> counts;
  std::uint64_t total = 0;
  for (std::uint16_t i = 0; i < polygons; ++i) {
    // The point counts of all polygons come first and the points follow in one run. With two
    // polygons of 3 and 4 points, the counts are words 1 and 2, and 7 points start at word 3.
    counts.push_back(p.U(1 + i));
    total += counts.back();
  }
  pb.PolyPolygon(p.Points(1 + polygons, total), counts);
}

void Text(Playback& pb, const Params& p) {
  const std::uint16_t length = p.U(0);
  const auto bytes = p.Bytes(2, length);
  // The string is padded to a whole word, and the position comes after it. For 5 bytes, (5 + 1) /
  // 2 = 3 words, so y is word 4 and x is word 5.
  const std::uint64_t after = 1 + (length + 1) / 2;
  pb.Text({p.S(after + 1), p.S(after)}, DecodeAnsi(bytes, pb.State().font.charset), 0,
          std::nullopt);
}

void ExtText(Playback& pb, const Params& p) {
  const PointF at{p.S(1), p.S(0)};
  const std::uint16_t length = p.U(2), options = p.U(3);
  std::optional<std::pair<PointF, PointF>> box;
  std::uint64_t textOffset = 8;
  if (options & (kEtoOpaque | kEtoClipped)) {
    // This rectangle is stored left, top, right, bottom, the reverse of what Box reads. Its four
    // words move the text from byte 8 to byte 16.
    box = {{p.S(4), p.S(5)}, {p.S(6), p.S(7)}};
    textOffset = 16;
  }
  // Some writers leave the rectangle out of an empty string's record.
  if (length == 0 && p.Size() < textOffset) return;
  const auto bytes = p.Bytes(textOffset, length);
  pb.Text(at, DecodeAnsi(bytes, pb.State().font.charset), options, box);
}

// A bitmap record: whether it carries a DIB is told by its size.
bool HasBitmap(const Record& record) {
  // The function's high byte is the parameter word count of the form without a bitmap, and 3 words
  // are the record header. For 0x0940 that is 9 + 3 = 12 words; a record of any other size is
  // taken to carry a DIB.
  return record.size / 2 != static_cast<std::size_t>((record.type >> 8) + 3);
}

void Blit(Playback& pb, const Params& p, const Record& record, std::size_t index) {
  const std::uint32_t rop = p.U32(0);
  const bool stretch = record.type == kDibStretchBlt;
  const std::uint64_t dest = stretch ? 6 : 4;  // word of the destination rectangle
  if (!HasBitmap(record)) {
    // These forms have a reserved word before the destination.
    pb.PatternBlit({p.S(dest + 4), p.S(dest + 3)}, {p.S(dest + 2), p.S(dest + 1)}, rop);
    return;
  }
  // Height, width, y and x follow each other from word `dest`, then the DIB: at byte (4 + 4) * 2 =
  // 16 for the plain form and 20 for the stretched one.
  const PointF at{p.S(dest + 3), p.S(dest + 2)};
  const PointF size{p.S(dest + 1), p.S(dest)};
  const auto bitmap = pb.Dib(index, p.From((dest + 4) * 2));
  if (!bitmap) return;
  // The bitmap was selected into a memory device: its coordinates run top-down.
  const int sx = static_cast<int>(p.S(stretch ? 5 : 3));
  const int sy = static_cast<int>(p.S(stretch ? 4 : 2));
  // The plain form stores no source size, so the destination's size serves for both.
  const int sw = static_cast<int>(stretch ? p.S(3) : size.x);
  const int sh = static_cast<int>(stretch ? p.S(2) : size.y);
  pb.Bitmap(at, size, *bitmap, {sx, sy, sx + sw, sy + sh}, rop);
}

// Source rectangles of DIB functions count rows from the bottom of a bottom-up bitmap.
TRect DibSource(const EmbeddedBitmap& bitmap, std::span<const std::uint8_t> dib, int x, int y,
                int w, int h) {
  bool bottomUp = true;
  // Only headers of 40 bytes or more have a signed 32-bit height, at bytes 8 to 11. The older,
  // shorter header cannot mark a top-down bitmap and counts as bottom-up.
  if (dib.size() >= 12 && (dib[0] | dib[1] << 8) >= 40) {
    bottomUp = (dib[11] & 0x80) == 0;  // the height's sign
  }
  // In a bottom-up bitmap 100 rows high, y = 10 and h = 20 give top = 100 - 10 - 20 = 70, counted
  // from the top.
  const int top = bottomUp ? bitmap.Height() - y - h : y;
  return {x, top, x + w, top + h};
}

void StretchDib(Playback& pb, const Params& p, std::size_t index) {
  const std::uint32_t rop = p.U32(0);
  // The DIB starts at word 11, after the raster operation, a usage word that is not read, and
  // source and destination rectangles of four words each.
  const auto dib = p.From(22);
  const auto bitmap = pb.Dib(index, dib);
  if (!bitmap) return;
  const TRect source = DibSource(*bitmap, dib, static_cast<int>(p.S(6)), static_cast<int>(p.S(5)),
                                 static_cast<int>(p.S(4)), static_cast<int>(p.S(3)));
  pb.Bitmap({p.S(10), p.S(9)}, {p.S(8), p.S(7)}, *bitmap, source, rop);
}

void SetDibToDevice(Playback& pb, const Params& p, std::size_t index) {
  const auto dib = p.From(18);
  const auto bitmap = pb.Dib(index, dib);
  if (!bitmap) return;
  const double w = p.S(6), h = p.S(5);
  const TRect source = DibSource(*bitmap, dib, static_cast<int>(p.S(4)), static_cast<int>(p.S(3)),
                                 static_cast<int>(w), static_cast<int>(h));
  // The record holds one size, used for source and destination alike, and no raster operation, so
  // the pixels are simply copied.
  pb.Bitmap({p.S(8), p.S(7)}, {w, h}, *bitmap, source, kRopSrcCopy);
}

void ScaleExtent(PointF& extent, const Params& p) {
  // Each denominator comes before its numerator, y before x. A zero in either leaves both axes as
  // they were; an x extent of 1000 with 3 over 2 becomes 1500.
  if (p.S(0) != 0 && p.S(2) != 0) {
    extent = {extent.x * p.S(3) / p.S(2), extent.y * p.S(1) / p.S(0)};
  }
}

// Returns false, with nothing changed, for a type it does not handle, which lets PlayWmfRecord try
// the next group.
bool PlayState(Playback& pb, const Params& p, std::uint32_t type) {
  DcState& s = pb.State();
  switch (type) {
    case kSaveDc:
      pb.Dc().Save();
      break;
    case kRestoreDc:
      // Read as signed because GDI takes a negative number as relative to the current state: -1 is
      // the latest save.
      pb.Restore(static_cast<int>(p.S(0)));
      break;
    case kSetMapMode:
      pb.Dc().SetMapMode(p.U(0));
      break;
    case kSetWindowOrg:
      s.windowOrg = {p.S(1), p.S(0)};
      break;
    case kSetWindowExt:
      s.windowExt = {p.S(1), p.S(0)};
      break;
    case kOffsetWindowOrg:
      s.windowOrg = {s.windowOrg.x + p.S(1), s.windowOrg.y + p.S(0)};
      break;
    case kScaleWindowExt:
      ScaleExtent(s.windowExt, p);
      break;
    case kSetBkMode:
      s.bkOpaque = p.U(0) == 2;
      break;
    case kSetBkColor:
      s.bkColor = ColorRef(p.U32(0));
      break;
    case kSetTextColor:
      s.textColor = ColorRef(p.U32(0));
      break;
    case kSetTextAlign:
      s.textAlign = p.U(0);
      break;
    case kSetPolyFillMode:
      s.fillMode = p.U(0) == 2 ? TFillMode::Winding : TFillMode::Alternate;
      break;
    case kIntersectClipRect: {
      const auto [a, b] = Box(p, 0);
      pb.IntersectClip(a, b);
      break;
    }
    case kSelectClipRegion:
      pb.ResetClip();
      break;
    case kSelectObject:
      pb.Dc().Select(p.U(0));
      break;
    case kDeleteObject:
      pb.Dc().Delete(p.U(0));
      break;
    default:
      return false;
  }
  return true;
}

bool PlayObjects(Playback& pb, const Params& p, std::uint32_t type, std::size_t index) {
  switch (type) {
    case kCreatePenIndirect:
      CreatePen(pb, p);
      break;
    case kCreateBrushIndirect:
      CreateBrush(pb, p);
      break;
    case kCreateFontIndirect:
      CreateFont(pb, p);
      break;
    case kDibCreatePatternBrush:
      CreatePatternBrush(pb, p, index);
      break;
    // These take a slot in the object table, so the indices after them stay right.
    case kCreatePalette:
    case kCreateRegion:
    case kCreatePatternBrush:
      pb.Dc().Create(GdiOther{});
      break;
    default:
      return false;
  }
  return true;
}

bool PlayDrawing(Playback& pb, const Params& p, const Record& record, std::size_t index) {
  switch (record.type) {
    case kMoveTo:
      pb.MoveTo({p.S(1), p.S(0)});
      break;
    case kLineTo:
      pb.LineTo({p.S(1), p.S(0)});
      break;
    case kPolyline:
      Poly(pb, p, false);
      break;
    case kPolygon:
      Poly(pb, p, true);
      break;
    case kPolyPolygon:
      PolyPolygon(pb, p);
      break;
    case kRectangle:
      pb.Rectangle(Box(p, 0).first, Box(p, 0).second);
      break;
    case kRoundRect:
      // The corner ellipse's height and width occupy words 0 and 1, which moves the box to word 2.
      pb.RoundRect(Box(p, 2).first, Box(p, 2).second, {p.S(1), p.S(0)});
      break;
    case kEllipse:
      pb.Ellipse(Box(p, 0).first, Box(p, 0).second);
      break;
    case kArc:
    case kChord:
    case kPie: {
      const TArcShape shape = record.type == kArc     ? TArcShape::Arc
                              : record.type == kChord ? TArcShape::Chord
                                                      : TArcShape::Pie;
      const auto [a, b] = Box(p, 4);
      // The end point is stored before the start point, so words 3 and 2 are passed first.
      pb.Arc(shape, a, b, {p.S(3), p.S(2)}, {p.S(1), p.S(0)});
      break;
    }
    case kSetPixel: {
      pb.Pixel({p.S(3), p.S(2)}, ColorRef(p.U32(0)));
      break;
    }
    case kTextOut:
      Text(pb, p);
      break;
    case kExtTextOut:
      ExtText(pb, p);
      break;
    case kPatBlt:
      // Unlike the bitmap-less forms in Blit, this record has no reserved word: height follows the
      // raster operation directly.
      pb.PatternBlit({p.S(5), p.S(4)}, {p.S(3), p.S(2)}, p.U32(0));
      break;
    case kDibBitBlt:
    case kDibStretchBlt:
      Blit(pb, p, record, index);
      break;
    case kStretchDib:
      StretchDib(pb, p, index);
      break;
    case kSetDibToDev:
      SetDibToDevice(pb, p, index);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace

// Device-context state and the object table build up in `pb` from call to call, so records have to
// be played in file order, without gaps. The three groups share no record type, so at most one of
// them acts.
void PlayWmfRecord(Playback& pb, std::size_t index) {
  const Record& record = pb.Document().records[index];
  const Params p(pb.Document().RecordBytes(record));
  if (PlayState(pb, p, record.type)) return;
  if (PlayObjects(pb, p, record.type, index)) return;
  PlayDrawing(pb, p, record, index);
  // Anything else (palettes, escapes, raster-operation and stretch modes, viewport
  // changes: the destination is the viewport) is skipped.
}

}  // namespace forms::metafile
