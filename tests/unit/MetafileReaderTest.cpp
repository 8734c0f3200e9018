// The metafile reader: recognising WMF and EMF, the picture size, and refusing hostile files.
#include <gtest/gtest.h>

#include "forms/Exceptions.h"
#include "forms/graphics/metafile/EmfRecords.h"
#include "forms/graphics/metafile/MetafileDocument.h"
#include "forms/graphics/metafile/MetafileLimits.h"
#include "forms/graphics/metafile/MetafilePlayer.h"
#include "forms/graphics/metafile/WmfRecords.h"
#include "support/MetafileWriter.h"
#include "support/RecordingCanvas.h"

namespace forms {
namespace {

using metafile::MetafileKind;
using metafile::ParseMetafile;
using test::EmfHeader;
using test::EmfWriter;
using test::Params;
using test::PlaceableHeader;
using test::WmfWriter;
namespace wmf = metafile::wmf;
namespace emf = metafile::emf;

// Tests the metafile reader on files built in memory, so that a test can set single header or
// record fields to exact values. Sizes, record counts and format refusals are checked on
// ParseMetafile alone. Hostile and overlong drawings go through Load, which also plays the parsed
// document onto a canvas, so an error from either stage counts. The two rectangle helpers differ
// because the formats do: WMF takes 16-bit values in reverse order, bottom first, while EMF takes
// 32-bit values, left first.
Params Rect16(int left, int top, int right, int bottom) {
  return Params().I16(bottom).I16(right).I16(top).I16(left);
}

Params Rect32(int left, int top, int right, int bottom) {
  return Params().I32(left).I32(top).I32(right).I32(bottom);
}

// Counts lines instead of logging their points, for files that draw millions of them.
class QuietCanvas : public test::RecordingCanvas {
 public:
  void Polyline(std::span<const TPoint>) override {}
};

// Parses and plays the file, as loading a picture does.
void Load(const std::vector<std::uint8_t>& bytes) {
  // Owned here until playing ends, since PlayMetafile only gets a reference to it.
  auto document = ParseMetafile(bytes);
  QuietCanvas canvas;
  metafile::PlayMetafile(*document, canvas, {0, 0, 100, 100});
}

TEST(MetafileReaderTest, RecognisesEachKindAndGivesItsSizeInPixels) {
  EmfHeader boundsOnly;
  boundsOnly.frame[2] = 0;  // an empty frame: the bounds give the size
  // Bounds include their last pixel: a right edge of 49 and a bottom edge of 29, counted from 0,
  // give 50 x 30.
  boundsOnly.bounds[2] = 49;
  boundsOnly.bounds[3] = 29;
  EmfHeader lometre;  // 50 x 20 mm
  // Frame units are 0.01 mm, so 5000 is 50 mm: 50 / 25.4 * 96 = 188.98, rounded to 189 pixels. The
  // height gives 75.59, hence 76.
  lometre.frame[2] = 5000;
  lometre.frame[3] = 2000;
  // WMF puts the vertical value first, so an extent of 200 then 300 is 300 wide and 200 high. The
  // rectangle fills exactly that window, from (20, 10) to (320, 210).
  const WmfWriter windowed = WmfWriter()
                                 .Record(wmf::kSetWindowOrg, Params().I16(10).I16(20))
                                 .Record(wmf::kSetWindowExt, Params().I16(200).I16(300))
                                 .Record(wmf::kRectangle, Rect16(20, 10, 320, 210));
  // A placeable size is the box over its units per inch, times 96: 2880 / 1440 * 96 = 192. The box
  // from -50 to 50 shows that the width is right minus left, 100, and not the right edge alone.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    MetafileKind kind;
    Size size;
  } cases[] = {
      {"placeable, 1440 per inch",
       WmfWriter().Bytes(PlaceableHeader{0, 0, 2880, 1440, 1440}),
       MetafileKind::Wmf,
       {192, 96}},
      {"placeable, 96 per inch, offset",
       WmfWriter().Bytes(PlaceableHeader{-50, 10, 50, 60, 96}),
       MetafileKind::Wmf,
       {100, 50}},
      {"without placeable header", windowed.Bytes(std::nullopt), MetafileKind::Wmf, {300, 200}},
      {"EMF frame", EmfWriter().Bytes(), MetafileKind::Emf, {100, 100}},
      {"EMF frame in millimetres", EmfWriter().Bytes(lometre), MetafileKind::Emf, {189, 76}},
      {"EMF bounds", EmfWriter().Bytes(boundsOnly), MetafileKind::Emf, {50, 30}},
  };
  for (const auto& c : cases) {
    const auto document = ParseMetafile(c.bytes);
    EXPECT_EQ(document->kind, c.kind) << c.name;
    EXPECT_EQ(document->pixelSize, c.size) << c.name;
  }
}

// At one unit per inch the box asks for 32000 * 96 = 3,072,000 by 1,536,000 pixels, so both sides
// must shrink by the same factor.
TEST(MetafileReaderTest, AHugeFrameIsShrunkToTheLargestPictureKeepingProportions) {
  const auto document = ParseMetafile(WmfWriter().Bytes(PlaceableHeader{0, 0, 32000, 16000, 1}));
  const auto& size = document->pixelSize;
  // Widened before multiplying, so that a size that was not shrunk cannot overflow the check
  // itself.
  EXPECT_LE(std::int64_t{size.width} * size.height, kMaxPicturePixels);
  // The tolerance leaves room for rounding each side to whole pixels.
  EXPECT_NEAR(double(size.width) / size.height, 2.0, 0.01);
}

TEST(MetafileReaderTest, RecordsEndAtTheEndOfFileRecordOrTheData) {
  WmfWriter writer;
  writer.Record(wmf::kRectangle, Rect16(0, 0, 10, 10));
  EXPECT_EQ(ParseMetafile(writer.Bytes(PlaceableHeader{0, 0, 10, 10}))->records.size(), 1u);
  // With false the writer leaves out the end-of-file record: the data just stops after the
  // rectangle, which must give the same single record.
  EXPECT_EQ(ParseMetafile(writer.Bytes(PlaceableHeader{0, 0, 10, 10}, 8, false))->records.size(),
            1u);
  // What follows the end-of-file record is not read.
  auto trailing = writer.Bytes(PlaceableHeader{0, 0, 10, 10});
  // Taken as a record, these bytes would state a size of 0xFFFFFFFF, so reading on would raise an
  // error or add to the count.
  trailing.insert(trailing.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  EXPECT_EQ(ParseMetafile(trailing)->records.size(), 1u);
}

TEST(MetafileReaderTest, RefusesDataThatIsNotAMetafile) {
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 't', 'a', 'f', 'i', 'l', 'e'},
      {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
      {0xD7, 0xCD, 0xC6, 0x9A, 0, 0},  // a placeable key and nothing after it
      {1, 0, 9, 0},                    // a META_HEADER cut short
  };
  for (const auto& bytes : cases) {
    EXPECT_THROW(ParseMetafile(bytes), EInvalidGraphic) << bytes.size() << " bytes";
  }
}

// No restore is written, so the nesting reached at the end equals the number of saves.
std::vector<std::uint8_t> DeepSaves(int depth) {
  EmfWriter writer;
  for (int i = 0; i < depth; ++i) writer.Record(emf::kSaveDc, Params());
  return writer.Bytes();
}

TEST(MetafileReaderTest, RefusesHostileFilesWithAClearError) {
  const PlaceableHeader box{0, 0, 100, 100};
  // The third argument replaces the record's true size. WMF sizes count 16-bit words, so this one
  // doubled into bytes no longer fits a signed 32-bit integer.
  auto pastEnd = WmfWriter().Record(wmf::kRectangle, Rect16(0, 0, 1, 1), 0x7FFFFFFF).Bytes(box);
  auto zeroSize = WmfWriter().Record(wmf::kRectangle, Rect16(0, 0, 1, 1), 0).Bytes(box);
  // A rectangle needs four 16-bit parameters; this record holds one.
  auto cutShort = WmfWriter().Record(wmf::kRectangle, Params().I16(5)).Bytes(box);
  // The count claims 65535 points (-1 if read as signed), but only two follow.
  auto wmfPolygon = WmfWriter()
                        .Record(wmf::kPolygon, Params().U16(0xFFFF).I16(0).I16(0).I16(5).I16(5))
                        .Bytes(box);
  auto wmfPolyPolygon =
      WmfWriter().Record(wmf::kPolyPolygon, Params().U16(2).U16(3).U16(40000)).Bytes(box);
  // At 4 bytes a point, 0x40000000 points take 2^32 bytes, which wraps to 0 in 32-bit arithmetic
  // and would then seem to fit.
  auto emfPolygon =
      EmfWriter().Record(emf::kPolygon16, Rect32(0, 0, 0, 0).U32(0x40000000).I16(1).I16(1)).Bytes();
  // The stated total of 3 points matches the 12 bytes of data, but the two polygons claim 2 + 2 =
  // 4, so checking the total alone would let the last point be read past the end.
  auto emfCounts =
      EmfWriter()
          .Record(emf::kPolyPolygon16, Rect32(0, 0, 0, 0).U32(2).U32(3).U32(2).U32(2).Zeros(12))
          .Bytes();
  // A reader that advanced by this size would stay on the same record for ever.
  auto emfZero = EmfWriter().Record(emf::kRectangle, Rect32(0, 0, 1, 1), 0).Bytes();
  auto emfUnaligned = EmfWriter().Record(emf::kRectangle, Rect32(0, 0, 1, 1), 26).Bytes();
  auto emfPastEnd = EmfWriter().Record(emf::kRectangle, Rect32(0, 0, 1, 1), 0x1000).Bytes();
  // The record is 76 bytes long, so text at offset 76 starts exactly at its end, and the claimed
  // 0x10000000 characters all lie outside.
  auto emfText = EmfWriter()
                     .Record(emf::kExtTextOutW, Rect32(0, 0, 0, 0)
                                                    .U32(1)
                                                    .F32(1)
                                                    .F32(1)
                                                    .I32(0)
                                                    .I32(0)
                                                    .U32(0x10000000)
                                                    .U32(76)
                                                    .U32(0)
                                                    .Zeros(20))
                     .Bytes();
  // Byte 4 is the low byte of the header record's size. 40 is a multiple of 4, so alignment is no
  // ground for refusing it.
  auto emfShortHeader = EmfWriter().Bytes();
  emfShortHeader[4] = 40;  // header size under the fixed part
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"WMF record size past the end", pastEnd},
      {"WMF record of size zero", zeroSize},
      {"WMF record shorter than its parameters", cutShort},
      {"WMF polygon points past the data", wmfPolygon},
      {"WMF poly-polygon counts past the data", wmfPolyPolygon},
      {"EMF polygon points past the data", emfPolygon},
      {"EMF poly-polygon counts not adding up", emfCounts},
      {"EMF record of size zero", emfZero},
      {"EMF record size not a multiple of 4", emfUnaligned},
      {"EMF record size past the end", emfPastEnd},
      {"EMF text past the record", emfText},
      {"EMF header too short", emfShortHeader},
      {"save nesting too deep", DeepSaves(metafile::kMaxSaveDepth + 1)},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Load(c.bytes), EInvalidGraphic) << c.name;
  }
  // Paired with the case one level deeper, this fixes the limit exactly, and shows that saves left
  // open at the end are accepted.
  EXPECT_NO_THROW(Load(DeepSaves(metafile::kMaxSaveDepth))) << "deepest allowed";
}

TEST(MetafileReaderTest, RefusesAFileThatDrawsMoreThanTheWorkLimit) {
  // Curves cost their flattened points: three records of a million control points each.
  Params curve = Rect32(0, 0, 0, 0).U32(1000000);
  // Joined Bezier curves need 3n + 1 points, and 1,000,000 = 3 * 333,333 + 1, so the count itself
  // is valid. The remainders keep the coordinates well inside 16 bits.
  for (int i = 0; i < 1000000; ++i) curve.I16(i % 100).I16(i % 77);
  EmfWriter writer;
  for (int i = 0; i < 3; ++i) writer.Record(emf::kPolyBezier16, curve);
  EXPECT_THROW(Load(writer.Bytes()), EInvalidGraphic);
}

}  // namespace
}  // namespace forms
