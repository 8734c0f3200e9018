// Writes the fuzz targets' seed corpora: good files of every kind the decoders read, the
// hostile files they must refuse, and settings files in every encoding.
// Usage: fuzz_seeds OUTPUT_FOLDER   (makes OUTPUT_FOLDER/<target>/<seed>)
#include <tiffio.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "forms/graphics/Raster.h"
#include "support/BmpWriter.h"
#include "support/IcoWriter.h"
#include "support/JpegWriter.h"
#include "support/PngWriter.h"
#include "support/TiffWriter.h"

namespace {

using namespace forms;
using namespace forms::test;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

class Corpus {
 public:
  explicit Corpus(fs::path folder) : folder_(std::move(folder)) { fs::create_directories(folder_); }
  void Add(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void Add(const std::string& name, const std::string& text) const {
    Add(name, Bytes(text.begin(), text.end()));
  }

 private:
  fs::path folder_;
};

Raster Picture(int width, int height, bool alpha = false) {
  Raster raster = MakeRaster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = alpha ? static_cast<std::uint32_t>(x * 255 / width) : 0xFF;
      raster.At(x, y) = a << 24 | (x * 40 % 256) << 16 | (y * 60 % 256) << 8 | ((x + y) * 9 % 256);
    }
  }
  raster.hasAlpha = alpha;
  return raster;
}

Bytes Truncated(Bytes bytes, std::size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

DibSpec SmallDib(int bitCount) {
  DibSpec spec;
  spec.width = 4;
  spec.height = 3;
  spec.bitCount = static_cast<std::uint16_t>(bitCount);
  std::vector<std::vector<std::uint32_t>> rows(3, std::vector<std::uint32_t>(4));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x)
      rows[y][x] = bitCount <= 8 ? (x + y) % (1u << bitCount) : 0x123456u * (x + 1) * (y + 1);
  }
  if (bitCount <= 8) {
    for (std::uint32_t i = 0; i < (1u << bitCount) && i < 16; ++i)
      spec.palette.push_back(0x101010u * i);
  }
  spec.pixels = PackRows(rows, bitCount);
  return spec;
}

void BmpSeeds(const Corpus& corpus) {
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    corpus.Add("bpp" + std::to_string(bits), WriteBmp(SmallDib(bits)));
  }
  for (const std::uint32_t header : {12u, 16u, 64u, 108u, 124u}) {
    DibSpec spec = SmallDib(8);
    spec.headerSize = header;
    corpus.Add("header" + std::to_string(header), WriteBmp(spec));
  }
  DibSpec fields = SmallDib(16);
  fields.compression = 3;
  fields.masks = {0x7C00, 0x03E0, 0x001F};
  corpus.Add("bitfields565", WriteBmp(fields));
  DibSpec topDown = SmallDib(24);
  topDown.height = -3;
  corpus.Add("topDown", WriteBmp(topDown));
  // RLE8: a run, an absolute run, end of line, a delta, end of bitmap.
  DibSpec rle8 = SmallDib(8);
  rle8.compression = 1;
  rle8.pixels = {2, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 4, 5, 0, 1};
  corpus.Add("rle8", WriteBmp(rle8));
  DibSpec rle4 = SmallDib(4);
  rle4.compression = 2;
  rle4.pixels = {4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1};
  corpus.Add("rle4", WriteBmp(rle4));
  corpus.Add("bmp32Alpha", WriteBmp32(Picture(5, 4, true)));
  // The hostile cases the format's public test collections name.
  auto with = [](auto change) {
    DibSpec spec = SmallDib(24);
    change(spec);
    return WriteBmp(spec);
  };
  corpus.Add("hostileBpp30000", with([](DibSpec& s) { s.bitCount = 30000; }));
  corpus.Add("hostileGigabytes", with([](DibSpec& s) { s.width = s.height = INT_MAX; }));
  corpus.Add("hostileHeaderSize", with([](DibSpec& s) { s.headerSize = 0xFFFFFFF0; }));
  corpus.Add("hostilePlanes", with([](DibSpec& s) { s.planes = 7; }));
  corpus.Add("hostileNegativeWidth", with([](DibSpec& s) { s.width = -4; }));
  corpus.Add("hostileThreeMillion", with([](DibSpec& s) {
               s.width = 3000000;
               s.height = 2000000;
             }));
  DibSpec overrun = rle8;
  overrun.pixels = {255, 1, 0, 2, 200, 200, 0, 0, 0, 255, 1, 2, 3};
  corpus.Add("hostileRleOverrun", WriteBmp(overrun));
  DibSpec rleTopDown = rle8;
  rleTopDown.height = -3;
  corpus.Add("hostileRleTopDown", WriteBmp(rleTopDown));
  DibSpec badIndex = SmallDib(8);
  badIndex.palette.resize(2);
  badIndex.colorsUsed = 2;
  corpus.Add("hostilePaletteIndex", WriteBmp(badIndex));
  DibSpec hugePalette = SmallDib(8);
  hugePalette.colorsUsed = 0x7FFFFFFF;
  corpus.Add("hostilePaletteSize", WriteBmp(hugePalette));
  corpus.Add("hostileTruncated", Truncated(WriteBmp(SmallDib(24)), 60));
}

IcoEntrySpec Entry(std::uint8_t size, std::uint16_t bitCount, Bytes data) {
  IcoEntrySpec entry;
  entry.width = entry.height = size;
  entry.bitCount = bitCount;
  entry.data = std::move(data);
  return entry;
}

void IcoSeeds(const Corpus& corpus) {
  IcoEntrySpec small = Entry(16, 32, WriteIconDib32(Picture(16, 16, true)));
  DibSpec indexed = SmallDib(4);
  indexed.width = 8;
  indexed.height = 8;
  indexed.pixels =
      PackRows(std::vector<std::vector<std::uint32_t>>(8, std::vector<std::uint32_t>(8, 3)), 4);
  std::vector<std::vector<bool>> mask(8, std::vector<bool>(8, false));
  mask[0][0] = mask[7][7] = true;
  IcoEntrySpec masked = Entry(8, 4, WriteIconDib(indexed, mask));
  masked.colorCount = 16;
  IcoEntrySpec png = Entry(0, 32, WritePng(Picture(20, 12, true)));
  corpus.Add("bmpEntries", WriteIco({small, masked}));
  corpus.Add("pngEntry", WriteIco({masked, png}));
  corpus.Add("opaquePng", WriteIco({Entry(0, 24, WritePng(Picture(9, 7)))}));
  IcoEntrySpec outside = small;
  outside.offset = 0xFFFFFF00u;
  corpus.Add("hostileOffset", WriteIco({outside}));
  IcoEntrySpec oversized = small;
  oversized.size = 0x7FFFFFFFu;
  corpus.Add("hostileSize", WriteIco({oversized}));
  corpus.Add("hostilePngHuge", WriteIco({Entry(0, 32, WritePngHeaderOnly(100000, 100000))}));
  corpus.Add("hostileCursor", WriteIco({small}, 0, 2));
  corpus.Add("hostileTruncated", Truncated(WriteIco({png}), 60));
}

void JpegSeeds(const Corpus& corpus) {
  const Raster picture = Picture(40, 24);
  JpegOptions options;
  corpus.Add("baseline420", WriteJpeg(picture, options));
  options.sampling = JpegSampling::k444;
  options.progressive = true;
  corpus.Add("progressive444", WriteJpeg(picture, options));
  for (const auto& [name, colour] : {std::pair{"grey", JpegColour::kGrey},
                                     {"rgb", JpegColour::kRgb},
                                     {"cmyk", JpegColour::kCmyk},
                                     {"ycck", JpegColour::kYcck}}) {
    JpegOptions o;
    o.colour = colour;
    corpus.Add(name, WriteJpeg(picture, o));
  }
  // Larger than the screen, so that the decoder scales.
  JpegOptions rough;
  rough.colour = JpegColour::kGrey;
  rough.quality = 5;
  corpus.Add("scaled", WriteJpeg(2400, 1400, PhotoLike(2400, 1400), rough));
  // A tiny file whose frame claims a huge picture (a well-known memory bomb).
  Bytes bomb = WriteJpeg(picture, JpegOptions{.progressive = true});
  for (std::size_t i = 0; i + 9 < bomb.size(); ++i) {
    if (bomb[i] == 0xFF && bomb[i + 1] == 0xC2) {
      bomb[i + 5] = bomb[i + 6] = bomb[i + 7] = bomb[i + 8] = 0xFF;
      break;
    }
  }
  corpus.Add("hostileFrameSize", bomb);
  corpus.Add("hostileTruncated", Truncated(WriteJpeg(picture), 200));
}

void TiffSeeds(const Corpus& corpus) {
  const Raster picture = Picture(24, 16);
  struct Kind {
    const char* name;
    TiffKind kind;
    std::uint16_t compression;
    std::uint32_t tile;
  };
  for (const Kind& k :
       {Kind{"rgb", TiffKind::kRgb, COMPRESSION_NONE, 0},
        Kind{"rgbaLzw", TiffKind::kRgba, COMPRESSION_LZW, 0},
        Kind{"premultipliedDeflate", TiffKind::kRgbaPremultiplied, COMPRESSION_ADOBE_DEFLATE, 0},
        Kind{"greyPackBits", TiffKind::kGrey, COMPRESSION_PACKBITS, 0},
        Kind{"palette", TiffKind::kPalette, COMPRESSION_NONE, 0},
        Kind{"bilevelFax", TiffKind::kBilevel, COMPRESSION_CCITTFAX4, 0},
        Kind{"cmyk", TiffKind::kCmyk, COMPRESSION_NONE, 0},
        Kind{"jpegYcbcr", TiffKind::kRgb, COMPRESSION_JPEG, 0},
        Kind{"tiled", TiffKind::kRgb, COMPRESSION_NONE, 16}}) {
    const bool alpha = k.kind == TiffKind::kRgba || k.kind == TiffKind::kRgbaPremultiplied;
    // A palette holds at most 256 colours: a picture of 8 x 8 pixels has 64.
    TiffPage page{k.kind == TiffKind::kPalette ? Picture(8, 8) : Picture(24, 16, alpha), k.kind,
                  k.compression};
    page.tileSize = k.tile;
    corpus.Add(k.name, WriteTiff({page}));
  }
  TiffPage rotated{picture, TiffKind::kRgb, COMPRESSION_NONE, ORIENTATION_BOTRIGHT, 5};
  corpus.Add("twoPagesRotated", WriteTiff({rotated, TiffPage{picture}}));
  corpus.Add("hostileTruncated", Truncated(WriteTiff({TiffPage{picture}}), 100));
  // Width 0xFFFFFFFF in the first directory entry (a LONG), which the writer puts first.
  Bytes huge = WriteTiff({TiffPage{picture}});
  const std::size_t ifd =
      huge[4] | huge[5] << 8 | huge[6] << 16 | static_cast<std::size_t>(huge[7]) << 24;
  if (ifd + 14 <= huge.size()) {
    huge[ifd + 4] = TIFF_LONG;
    huge[ifd + 5] = 0;
    for (int i = 0; i < 4; ++i) huge[ifd + 10 + i] = 0xFF;
  }
  corpus.Add("hostileWidth", huge);
}

std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t c : text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

void IniSeeds(const Corpus& corpus) {
  // The first byte picks which key the fuzz target writes.
  corpus.Add("program",
             "[Window]\r\nColor=2\r\nImageFile=C:\\pictures\\cover.bmp\r\n"
             "[Protect]\r\nProtect=shift\r\n");
  corpus.Add("handEdited",
             "; settings\n[window]\n  color = 0x3 \n\n[Other]\nKey=\"quoted\"\n"
             "[Protect]\nProtect = 'mouse'\n# not a comment=1\n");
  corpus.Add("noFinalBreak", "[Protect]\rProtect=none\r[Window]\rColor=$FFFFFFFF");
  corpus.Add("duplicates", "[Window]\nColor=1\nColor=2\n[Window]\nColor=3\n[Window\nColor=4");
  corpus.Add("bom", "\xEF\xBB\xBF[Window]\r\nImageFile=/home/\xE5\x86\x99.jpg\r\n");
  corpus.Add("utf16le", Utf16(u"[Window]\r\nColor=1\r\nImageFile=\u5199\u771F.jpg\r\n", false));
  corpus.Add("utf16be", Utf16(u"[Protect]\nProtect=mouse\n[Window]\nColor=-2147483648", true));
  corpus.Add("cp932", "[Window]\r\nImageFile=D:\\\x8E\xCA\x90\x5E.jpg\r\nColor=3\r\n");
  corpus.Add("empty", "");
  corpus.Add("long", "[Window]\nImageFile=" + std::string(3000, 'x') + "\nColor=99999999999\n");
}

void FileExtSeeds(const Corpus& corpus) {
  for (const char* name :
       {"C:\\pictures\\Cover.JPG", "/home/user/a.b/picture", "photo.tiff", "icon.Ico", ".bmp",
        "archive.tar.gz", "d:name.emf", "no extension", "trailing.", "写真.jpeg", "x.WMF"}) {
    corpus.Add(std::to_string(std::hash<std::string>{}(name) % 100000), std::string(name));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  BmpSeeds(Corpus(out / "bmp"));
  IcoSeeds(Corpus(out / "ico"));
  JpegSeeds(Corpus(out / "jpeg"));
  TiffSeeds(Corpus(out / "tiff"));
  IniSeeds(Corpus(out / "ini"));
  FileExtSeeds(Corpus(out / "file_ext"));
  return 0;
}
