#include "support/HostilePictures.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

#include "forms/graphics/metafile/EmfRecords.h"
#include "forms/graphics/metafile/MetafileLimits.h"
#include "forms/graphics/metafile/WmfRecords.h"
#include "support/BmpWriter.h"
#include "support/IcoWriter.h"
#include "support/JpegWriter.h"
#include "support/MetafileWriter.h"
#include "support/PngWriter.h"
#include "support/SmallPictures.h"
#include "support/TiffWriter.h"

namespace forms::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class Collection {
 public:
  Collection(std::string format, std::string extension)
      : format_(std::move(format)), extension_(std::move(extension)) {}
  void Refused(std::string name, Bytes bytes) { Add(std::move(name), std::move(bytes), true); }
  void Shown(std::string name, Bytes bytes) { Add(std::move(name), std::move(bytes), false); }
  void MoveInto(std::vector<HostilePicture>& all) {
    for (auto& picture : pictures_) all.push_back(std::move(picture));
  }

 private:
  void Add(std::string name, Bytes bytes, bool refused) {
    pictures_.push_back({format_, extension_, std::move(name), std::move(bytes), refused});
  }
  std::string format_, extension_;
  std::vector<HostilePicture> pictures_;
};

// `count` zero bytes in a zlib stream: about a thousandth of their size.
Bytes DeflatedZeros(std::uint64_t count) {
  Bytes deflated;
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
  std::vector<std::uint8_t> out(1 << 16);
  for (std::uint64_t left = count;;) {
    const bool last = left == 0;
    const std::uint64_t now = std::min<std::uint64_t>(left, zeros.size());
    z.next_in = const_cast<std::uint8_t*>(zeros.data());
    z.avail_in = static_cast<uInt>(now);
    left -= now;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      deflated.insert(deflated.end(), out.data(), z.next_out);
    } while (z.avail_out == 0);
    if (last) break;
  }
  deflateEnd(&z);
  return deflated;
}

// The side of the deflate bombs: the largest square within the pixel limit.
constexpr std::uint32_t kBombSide = 8192;

void Bmp(Collection& files) {
  auto with = [](auto change) {
    DibSpec spec = SmallDib(24);
    change(spec);
    return WriteBmp(spec);
  };
  files.Refused("bpp30000", with([](DibSpec& s) { s.bitCount = 30000; }));
  files.Refused("gigabytes", with([](DibSpec& s) { s.width = s.height = INT_MAX; }));
  files.Refused("headerSize", with([](DibSpec& s) { s.headerSize = 0xFFFFFFF0; }));
  files.Refused("planes", with([](DibSpec& s) { s.planes = 7; }));
  files.Refused("negativeWidth", with([](DibSpec& s) { s.width = -4; }));
  files.Refused("threeMillion", with([](DibSpec& s) {
                  s.width = 3000000;
                  s.height = 2000000;
                }));
  files.Refused("truncated", Truncated(WriteBmp(SmallDib(24)), 60));
  // RLE8: runs and an absolute run that reach past the row and the picture.
  DibSpec rle = SmallDib(8);
  rle.compression = 1;
  rle.pixels = {255, 1, 0, 2, 200, 200, 0, 0, 0, 255, 1, 2, 3};
  files.Shown("rleOverrun", WriteBmp(rle));
  DibSpec rleTopDown = rle;
  rleTopDown.height = -3;
  files.Refused("rleTopDown", WriteBmp(rleTopDown));
  // A 1 KB RLE8 stream for an 8192 x 8192 picture: a few runs, then the end of the bitmap.
  DibSpec rleHuge = SmallDib(8);
  rleHuge.compression = 1;
  rleHuge.width = rleHuge.height = 8192;
  rleHuge.pixels.clear();
  for (int i = 0; i < 240; ++i) {
    rleHuge.pixels.insert(rleHuge.pixels.end(), {255, static_cast<std::uint8_t>(i % 4)});
    if (i % 32 == 31) rleHuge.pixels.insert(rleHuge.pixels.end(), {0, 0});
  }
  rleHuge.pixels.insert(rleHuge.pixels.end(), {0, 1});
  files.Shown("rleHuge", WriteBmp(rleHuge));
  // One row of 2^26 pixels: a few runs, then the end of the bitmap.
  DibSpec rleWide = rleHuge;
  rleWide.width = 1 << 26;
  rleWide.height = 1;
  files.Refused("rleWideRow", WriteBmp(rleWide));
  DibSpec badIndex = SmallDib(8);
  badIndex.palette.resize(2);
  badIndex.colorsUsed = 2;
  files.Shown("paletteIndex", WriteBmp(badIndex));
  DibSpec hugePalette = SmallDib(8);
  hugePalette.colorsUsed = 0x7FFFFFFF;
  files.Shown("paletteSize", WriteBmp(hugePalette));
}

void Ico(Collection& files) {
  const IcoEntrySpec small = IcoEntry(16, 32, WriteIconDib32(GradientPicture(16, 16, true)));
  IcoEntrySpec outside = small;
  outside.offset = 0xFFFFFF00u;
  files.Refused("offset", WriteIco({outside}));
  IcoEntrySpec oversized = small;
  oversized.size = 0x7FFFFFFFu;
  files.Refused("size", WriteIco({oversized}));
  files.Refused("pngHuge", WriteIco({IcoEntry(0, 32, WritePngHeaderOnly(100000, 100000))}));
  files.Refused("cursor", WriteIco({small}, 0, 2));
  files.Refused(
      "truncated",
      Truncated(WriteIco({IcoEntry(0, 32, WritePng(GradientPicture(20, 12, true)))}), 60));
  // An icon of a few hundred KB whose PNG entry inflates to an 8192 x 8192 picture (each row
  // a filter byte and its zeros): decoded while the cover is already shown.
  files.Shown("pngDeflateBomb",
              WriteIco({IcoEntry(0, 32,
                                 WritePngRgb(kBombSide, kBombSide,
                                             DeflatedZeros(std::uint64_t{kBombSide} *
                                                           (1 + std::uint64_t{kBombSide} * 3))))}));
  // The same, its rows in the seven passes of an interlaced PNG.
  std::uint64_t interlacedBytes = 0;
  for (const auto& [x0, y0, dx, dy] : {std::array{0, 0, 8, 8}, std::array{4, 0, 8, 8},
                                       std::array{0, 4, 4, 8}, std::array{2, 0, 4, 4},
                                       std::array{0, 2, 2, 4}, std::array{1, 0, 2, 2},
                                       std::array{0, 1, 1, 2}}) {
    const std::uint64_t w = (kBombSide - x0 + dx - 1) / dx, h = (kBombSide - y0 + dy - 1) / dy;
    interlacedBytes += h * (1 + 3 * w);
  }
  files.Refused("pngInterlacedBomb",
              WriteIco({IcoEntry(0, 32, WritePngRgb(kBombSide, kBombSide,
                                                    DeflatedZeros(interlacedBytes), true))}));
}

// The frame header's width and height (65535 x 65535 unless given) set in a small file: a
// memory bomb.
Bytes WithHugeFrame(Bytes jpeg, int width = 0xFFFF, int height = 0xFFFF) {
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

// The middle of a JPEG file's second scan (its first AC scan, where it is progressive).
std::size_t SecondScanMiddle(const Bytes& jpeg) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) starts.push_back(at);
  }
  starts.push_back(jpeg.size());
  return starts.size() > 2 ? (starts[1] + starts[2]) / 2 : jpeg.size();
}

void Jpeg(Collection& files) {
  const Raster picture = GradientPicture(40, 24);
  files.Refused("frameSizeProgressive",
                WithHugeFrame(WriteJpeg(picture, JpegOptions{.progressive = true})));
  files.Refused("frameSizeBaseline", WithHugeFrame(WriteJpeg(picture)));
  // Its coefficients would take 300 to 400 MB at any scale that covers a screen.
  files.Refused("wideProgressive",
                WithHugeFrame(WriteJpeg(picture, JpegOptions{.sampling = JpegSampling::k444,
                                                             .progressive = true}),
                              65000, 1032));
  files.Refused("truncated", Truncated(WriteJpeg(picture), 200));
  // Decoded a row band at a time at the smallest scale that covers the screen, averaged into
  // the screen's size (grey where its data ends): however large the picture, only the screen's
  // raster and a band of rows are held. 67 megapixels, most of them in a row; 4.3 gigapixels,
  // the largest a JPEG file can declare (its rows take a second or two).
  files.Shown("wideBaseline", WithHugeFrame(WriteJpeg(picture), 65000, 1032));
  files.Shown("hugeBaseline", WithHugeFrame(WriteJpeg(picture), 65500, 65500));
  // Progressive files broken off inside their first AC scan, as an interrupted download leaves
  // them, large enough that the tests' 640 x 480 screen takes them at 3/8 or 2/8, where only part
  // of each block is kept and libjpeg smooths the blocks whose scans are missing (their data
  // covers the first blocks; the rest decode grey): they are shown as far as they decoded. (The
  // unit tests take every subsampling, cut and scale.)
  struct Cut {
    const char* name;
    JpegSampling sampling;
    int width, height;
  };
  for (const Cut& cut : {Cut{"cutProgressive444", JpegSampling::k444, 1712, 1280},
                         Cut{"cutProgressive422", JpegSampling::k422, 2560, 1920}}) {
    const Bytes whole =
        WithHugeFrame(WriteJpeg(GradientPicture(64, 48),
                                JpegOptions{.sampling = cut.sampling, .progressive = true}),
                      cut.width, cut.height);
    files.Shown(cut.name, Truncated(whole, SecondScanMiddle(whole)));
  }
}

// A TIFF of 8-bit samples whose strips (deflated) are given: `samples` per pixel, `planes`
// 1 (interleaved) or 2 (one plane after the other), `photometric` 1 (grey) or 2 (RGB).
Bytes HandMadeTiff(std::uint32_t width, std::uint32_t height, std::uint16_t samples,
                   std::uint16_t photometric, std::uint16_t planes, std::uint32_t rowsPerStrip,
                   const std::vector<Bytes>& strips) {
  Bytes file = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&](std::uint32_t v) {
    file.push_back(static_cast<std::uint8_t>(v));
    file.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const auto count = static_cast<std::uint32_t>(strips.size());
  const std::uint32_t entries = 10, arraysAt = 8 + 2 + 12 * entries + 4;
  // The strips' offsets and byte counts follow the directory when there are several.
  const std::uint32_t dataAt = arraysAt + (count > 1 ? 8 * count : 0);
  u16(entries);
  auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t n, std::uint32_t v) {
    u16(tag);
    u16(type);
    u32(n);
    if (type == 3 && n == 1) {
      u16(v), u16(0);
    } else {
      u32(v);
    }
  };
  entry(256, 4, 1, width);
  entry(257, 4, 1, height);
  entry(258, 3, 1, 8);  // bits per sample, the same for every sample
  entry(259, 3, 1, 8);  // deflate
  entry(262, 3, 1, photometric);
  entry(273, 4, count, count > 1 ? arraysAt : dataAt);
  entry(277, 3, 1, samples);
  entry(278, 4, 1, rowsPerStrip);
  entry(279, 4, count,
        count > 1 ? arraysAt + 4 * count : static_cast<std::uint32_t>(strips[0].size()));
  entry(284, 3, 1, planes);
  u32(0);
  std::uint32_t at = dataAt;
  if (count > 1) {
    for (const Bytes& strip : strips) {
      u32(at);
      at += static_cast<std::uint32_t>(strip.size());
    }
    for (const Bytes& strip : strips) u32(static_cast<std::uint32_t>(strip.size()));
  }
  for (const Bytes& strip : strips) file.insert(file.end(), strip.begin(), strip.end());
  return file;
}

// An 8192 x 8192 RGB picture of zeros in one deflated strip: about 200 KB that inflate to
// 192 MiB.
Bytes DeflateBombTiff() {
  return HandMadeTiff(kBombSide, kBombSide, 3, 2, 1, kBombSide,
                      {DeflatedZeros(std::uint64_t{kBombSide} * kBombSide * 3)});
}

void Tiff(Collection& files) {
  const Raster picture = GradientPicture(24, 16);
  files.Refused("truncated", Truncated(WriteTiff({TiffPage{picture}}), 100));
  // Width 0xFFFFFFFF in the first directory entry (a LONG), which the writer puts first.
  Bytes huge = WriteTiff({TiffPage{picture}});
  const std::size_t ifd =
      huge[4] | huge[5] << 8 | huge[6] << 16 | static_cast<std::size_t>(huge[7]) << 24;
  if (ifd + 14 <= huge.size()) {
    huge[ifd + 4] = 4;  // LONG
    huge[ifd + 5] = 0;
    for (int i = 0; i < 4; ++i) huge[ifd + 10 + i] = 0xFF;
  }
  files.Refused("width", huge);
  files.Shown("deflateBomb", DeflateBombTiff());
  // One row of 2^26 grey pixels, 65 KB deflated: a stored row of 64 MB.
  constexpr std::uint32_t kWideRow = std::uint32_t{1} << 26;
  files.Refused("wideRow", HandMadeTiff(kWideRow, 1, 1, 1, 1, 1, {DeflatedZeros(kWideRow)}));
  // A row of 2^22 RGB pixels (12 MB), converted and averaged in pieces.
  constexpr std::uint32_t kLongRow = std::uint32_t{1} << 22;
  files.Shown("longRow", HandMadeTiff(kLongRow, 2, 3, 2, 1, 2, {DeflatedZeros(kLongRow * 6)}));
  // 65,535 x 900 pixels of 65,535 samples each, in a few hundred bytes: a row alone would be
  // 4 GB.
  files.Refused("samples", HandMadeTiff(0xFFFF, 900, 0xFFFF, 1, 1, 900, {DeflatedZeros(4096)}));
}

// A 4- or 8-bit run-length bitmap of `side` x `side` pixels whose few bytes paint one run of
// its bottom row: the size it declares is what a careless player expands it to.
Bytes RunLengthBomb(int side) {
  DibSpec spec;
  spec.width = spec.height = side;
  spec.bitCount = 8;
  spec.compression = 1;
  spec.colorsUsed = 2;
  spec.palette = {0xFF0000, 0x0000FF};
  spec.pixels = {255, 1, 0, 1};
  return WriteDib(spec);
}

// Records that are cheap to store and dear to draw: the drawing must stay bounded however many
// of them a file holds.
void CostlyWmf(Collection& files) {
  namespace wmf = metafile::wmf;
  const PlaceableHeader box{0, 0, 100, 100};
  const Params whole = Params().I16(100).I16(100).I16(0).I16(0);
  // Two large pattern brushes selected in turn, a rectangle between.
  WmfWriter patterns;
  for (int i = 0; i < 2; ++i) {
    patterns.Record(wmf::kDibCreatePatternBrush, Params().U16(5).U16(0).Bytes(RunLengthBomb(4096)));
  }
  for (int i = 0; i < 50000; ++i) {
    patterns.Record(wmf::kSelectObject, Params().U16(0)).Record(wmf::kRectangle, whole);
    patterns.Record(wmf::kSelectObject, Params().U16(1)).Record(wmf::kRectangle, whole);
  }
  files.Shown("patternSwitches", patterns.Bytes(box));
  // The widest pen around 200,000 ellipses over the whole picture, and as many rectangles.
  WmfWriter ellipses, rectangles;
  ellipses.Record(wmf::kCreatePenIndirect, Params().U16(0).I16(32767).I16(0).U32(0x0000FF))
      .Record(wmf::kSelectObject, Params().U16(0));
  for (int i = 0; i < 200000; ++i) {
    ellipses.Record(wmf::kEllipse, whole);
    rectangles.Record(wmf::kRectangle, whole);
  }
  files.Shown("wideEllipses", ellipses.Bytes(box));
  files.Shown("rectangles", rectangles.Bytes(box));
  // A polygon of 65,535 points (256 KB) drawn with no pen, zigzagging from the top of the
  // picture to its bottom and back: every row crosses all its edges.
  const PlaceableHeader large{0, 0, 32767, 32767};
  Params zigzag = Params().U16(0xFFFF);
  for (int i = 0; i < 0xFFFF; ++i) zigzag.I16(i / 2).I16(i % 2 ? 32767 : 0);
  files.Shown("zigzagPolygon", WmfWriter()
                                   .Record(wmf::kCreatePenIndirect, Params().U16(5).I16(0).I16(0).U32(0))
                                   .Record(wmf::kSelectObject, Params().U16(0))
                                   .Record(wmf::kPolygon, zigzag)
                                   .Bytes(large));
  // A megabyte of one-unit steps back and forth drawn with a pen about 1,000 pixels wide.
  WmfWriter steps;
  steps.Record(wmf::kCreatePenIndirect, Params().U16(0).I16(500).I16(0).U32(0xFF0000))
      .Record(wmf::kSelectObject, Params().U16(0));
  Params stepLine = Params().U16(0xFFFF);
  for (int i = 0; i < 0xFFFF; ++i) stepLine.I16(500 + i % 2).I16(500 + (i / 2) % 2);
  for (int i = 0; i < 4; ++i) steps.Record(wmf::kPolyline, stepLine);
  files.Shown("wideSteps", steps.Bytes(PlaceableHeader{0, 0, 1000, 1000}));
}

void CostlyEmf(Collection& files) {
  namespace emf = metafile::emf;
  // A polyline of a million points zigzagging across the picture with the widest pen.
  Params zigzag = Params().I32(0).I32(0).I32(99).I32(99).U32(1000000);
  for (int i = 0; i < 1000000; ++i) zigzag.I16(i % 2 ? 99 : 0).I16(i % 100);
  files.Shown("widePolyline",
              EmfWriter()
                  .Record(emf::kCreatePen, Params().U32(1).U32(0).I32(100000).I32(0).U32(0xFF))
                  .Record(emf::kSelectObject, Params().U32(1))
                  .Record(emf::kPolyline16, zigzag)
                  .Bytes());
  // A path of 21,845 Bézier curves zigzagging from the top to the bottom and back, filled:
  // 350,000 edges once flattened, each crossing every row.
  Params curves = Params().I32(0).I32(0).I32(32767).I32(32767).U32(0xFFFF);
  for (int i = 0; i < 0xFFFF; ++i) curves.I16(i / 2).I16(i % 2 ? 32767 : 0);
  test::EmfHeader large;
  large.bounds[2] = large.bounds[3] = 32767;
  large.frame[2] = large.frame[3] = 32767 * 2540 / 96;  // 32,768 pixels at 96 per inch
  files.Shown("zigzagCurves", EmfWriter()
                                  .Record(emf::kBeginPath, Params())
                                  .Record(emf::kMoveToEx, Params().I32(0).I32(0))
                                  .Record(emf::kPolyBezierTo16, curves)
                                  .Record(emf::kEndPath, Params())
                                  .Record(emf::kFillPath, Params().I32(0).I32(0).I32(32767).I32(32767))
                                  .Bytes(large));
  // Bitmaps of 8192 x 8192 pixels in a few bytes each, stretched over the picture: one is
  // shown, three are more than a picture may hold.
  const Bytes dib = RunLengthBomb(8192);
  const auto stretched = [&dib] {
    const auto header = static_cast<std::uint32_t>(dib.size() - 4);
    return Params()
        .I32(0)
        .I32(0)
        .I32(99)
        .I32(99)  // bounds
        .I32(0)
        .I32(0)
        .I32(0)
        .I32(0)  // destination, source corner
        .I32(8192)
        .I32(8192)  // source size
        .U32(80)
        .U32(header)
        .U32(80 + header)
        .U32(4)
        .U32(0)
        .U32(0x00CC0020)  // colours, SRCCOPY
        .I32(100)
        .I32(100)  // destination size
        .Bytes(dib);
  };
  EmfWriter one, three;
  one.Record(emf::kStretchDiBits, stretched());
  for (int i = 0; i < 3; ++i) three.Record(emf::kStretchDiBits, stretched());
  files.Shown("bitmapBomb", one.Bytes());
  files.Refused("bitmapBombs", three.Bytes());
}

void Wmf(Collection& files) {
  namespace wmf = metafile::wmf;
  const PlaceableHeader box{0, 0, 100, 100};
  const Params rectangle = Params().I16(1).I16(1).I16(0).I16(0);
  files.Refused("recordPastEnd",
                WmfWriter().Record(wmf::kRectangle, rectangle, 0x7FFFFFFF).Bytes(box));
  files.Refused("polygonPastData",
                WmfWriter()
                    .Record(wmf::kPolygon, Params().U16(0xFFFF).I16(0).I16(0).I16(5).I16(5))
                    .Bytes(box));
}

void Emf(Collection& files) {
  namespace emf = metafile::emf;
  EmfWriter deep;
  for (int i = 0; i <= metafile::kMaxSaveDepth; ++i) deep.Record(emf::kSaveDc, Params());
  files.Refused("savesTooDeep", deep.Bytes());
  files.Refused(
      "recordUnaligned",
      EmfWriter().Record(emf::kRectangle, Params().I32(0).I32(0).I32(1).I32(1), 26).Bytes());
}

}  // namespace

HostilePicture SlowTiff() {
  // The same 8192 x 8192 zeros as the deflate bomb, its red, green and blue in three planes of
  // one strip each: libtiff decodes every plane's whole strip again for each band of rows.
  const Bytes plane = DeflatedZeros(std::uint64_t{kBombSide} * kBombSide);
  return {"tiff", "tif", "planes",
          HandMadeTiff(kBombSide, kBombSide, 3, 2, 2, kBombSide, {plane, plane, plane}), false};
}

std::vector<HostilePicture> HostilePictures() {
  std::vector<HostilePicture> all;
  Collection bmp("bmp", "bmp"), ico("ico", "ico"), jpeg("jpeg", "jpg"), tiff("tiff", "tif"),
      wmf("metafile", "wmf"), emf("metafile", "emf");
  Bmp(bmp);
  Ico(ico);
  Jpeg(jpeg);
  Tiff(tiff);
  Wmf(wmf);
  CostlyWmf(wmf);
  Emf(emf);
  CostlyEmf(emf);
  for (Collection* collection : {&bmp, &ico, &jpeg, &tiff, &wmf, &emf}) collection->MoveInto(all);
  return all;
}

}  // namespace forms::test
