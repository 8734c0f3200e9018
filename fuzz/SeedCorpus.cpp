// Writes the fuzz targets' seed corpora: good files of every kind the decoders read, the
// hostile files they must refuse, and settings files in every encoding.
// Usage: fuzz_seeds OUTPUT_FOLDER   (makes OUTPUT_FOLDER/<target>/<seed>)
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "JpegCover.h"
#include "forms/graphics/Raster.h"
#include "support/BmpWriter.h"
#include "support/HostilePictures.h"
#include "support/IcoWriter.h"
#include "support/JpegWriter.h"
#include "support/PngWriter.h"
#include "support/SmallPictures.h"
#include "support/TiffWriter.h"

namespace {

using namespace forms;
using namespace forms::test;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Each object stands for one target's seed folder, which the constructor creates with any missing
// parents. An existing folder is accepted, so main can open the same one again for every hostile
// picture. Add truncates, so a later seed of the same name replaces the earlier one.
class Corpus {
 public:
  explicit Corpus(fs::path folder) : folder_(std::move(folder)) { fs::create_directories(folder_); }
  void Add(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Copies exactly the string's own bytes: embedded zeros survive, no terminator is added, and
  // empty text becomes a file of zero length.
  void Add(const std::string& name, const std::string& text) const {
    Add(name, Bytes(text.begin(), text.end()));
  }

 private:
  fs::path folder_;
};

void BmpSeeds(const Corpus& corpus) {
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    corpus.Add("bpp" + std::to_string(bits), WriteBmp(SmallDib(bits)));
  }
  // The same 8-bit image is written under each header size, so only the header differs between
  // these seeds.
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
  // A negative height marks rows stored from the top down, so -3 still means three rows.
  topDown.height = -3;
  corpus.Add("topDown", WriteBmp(topDown));
  // RLE8: a run, an absolute run, end of line, a delta, end of bitmap.
  DibSpec rle8 = SmallDib(8);
  rle8.compression = 1;
  // Traced: 2,1 draws two pixels of index 1; 0,3 copies the three indices 1,2,3 and needs the
  // extra 0 to end on an even byte; 0,0 ends the row; 0,2,1,1 moves one pixel right and one row
  // on; 4,5 draws four pixels of index 5; 0,1 ends the bitmap.
  rle8.pixels = {2, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 4, 5, 0, 1};
  corpus.Add("rle8", WriteBmp(rle8));
  DibSpec rle4 = SmallDib(4);
  rle4.compression = 2;
  // In RLE4 a run alternates the two halves of its byte, so 4,0x12 draws 1,2,1,2. The absolute run
  // 0,4 takes 3,4,5,6 from two bytes, an even count that needs no padding.
  rle4.pixels = {4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1};
  corpus.Add("rle4", WriteBmp(rle4));
  corpus.Add("bmp32Alpha", WriteBmp32(GradientPicture(5, 4, true)));
}

void IcoSeeds(const Corpus& corpus) {
  IcoEntrySpec small = IcoEntry(16, 32, WriteIconDib32(GradientPicture(16, 16, true)));
  DibSpec indexed = SmallDib(4);
  indexed.width = 8;
  indexed.height = 8;
  // The new width and height no longer fit the pixels SmallDib supplied, so they are packed again:
  // eight rows of eight pixels, all of index 3, at 4 bits each.
  indexed.pixels =
      PackRows(std::vector<std::vector<std::uint32_t>>(8, std::vector<std::uint32_t>(8, 3)), 4);
  std::vector<std::vector<bool>> mask(8, std::vector<bool>(8, false));
  // Setting two opposite corners gives the mask both of its values.
  mask[0][0] = mask[7][7] = true;
  IcoEntrySpec masked = IcoEntry(8, 4, WriteIconDib(indexed, mask));
  // Matches the image's 4-bit indices, which can address 16 colours.
  masked.colorCount = 16;
  IcoEntrySpec png = IcoEntry(0, 32, WritePng(GradientPicture(20, 12, true)));
  corpus.Add("bmpEntries", WriteIco({small, masked}));
  corpus.Add("pngEntry", WriteIco({masked, png}));
  corpus.Add("opaquePng", WriteIco({IcoEntry(0, 24, WritePng(GradientPicture(9, 7)))}));
}

// JPEG seeds are decoded for a cover of their own size (the first two bytes; JpegCover.h)
// unless they say otherwise.
void AddJpeg(const Corpus& corpus, const std::string& name, const Bytes& file, int across = 8,
             int down = 8) {
  // The default of 8 is stored as byte 7, which JpegCover reads as 8 eighths less 0 pixels: the
  // picture's own size, up to the largest cover.
  corpus.Add(name, fuzz::JpegInput(across, down, file));
}

// Offsets of the start-of-scan markers, and the file's end after them.
std::vector<std::size_t> ScanEnds(const Bytes& file) {
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at + 1 < file.size(); ++at) {
    // A plain byte search works within coded scan data, because there a data byte FF is followed
    // by a stuffed 00, so the pair FF DA can't be picture data.
    if (file[at] == 0xFF && file[at + 1] == 0xDA) ends.push_back(at);
  }
  // The closing entry gives the last scan an end too: n markers yield n + 1 offsets, and each
  // neighbouring pair bounds one scan. A file without a marker yields one offset, so the loop in
  // JpegSeeds cuts nothing.
  ends.push_back(file.size());
  return ends;
}

void JpegSeeds(const Corpus& corpus) {
  const Raster picture = GradientPicture(40, 24);
  JpegOptions options;
  AddJpeg(corpus, "baseline420", WriteJpeg(picture, options));
  // The same options object is changed for the second file, so anything set here also holds for
  // later uses of it; the loops below start from fresh options instead.
  options.sampling = JpegSampling::k444;
  options.progressive = true;
  AddJpeg(corpus, "progressive444", WriteJpeg(picture, options));
  for (const auto& [name, colour] : {std::pair{"grey", JpegColour::kGrey},
                                     {"rgb", JpegColour::kRgb},
                                     {"cmyk", JpegColour::kCmyk},
                                     {"ycck", JpegColour::kYcck}}) {
    JpegOptions o;
    o.colour = colour;
    AddJpeg(corpus, name, WriteJpeg(picture, o));
  }
  // Larger than the screen, so that the decoder scales.
  JpegOptions rough;
  rough.colour = JpegColour::kGrey;
  rough.quality = 5;
  AddJpeg(corpus, "scaled", WriteJpeg(2400, 1400, PhotoLike(2400, 1400), rough));
  // Progressive files cut short, as a broken download leaves them: halfway through each scan,
  // shown at the reduced scales, where the kept coefficients are smoothed for the missing scans.
  for (const auto& [name, colour, sampling] :
       {std::tuple{"444", JpegColour::kYCbCr, JpegSampling::k444},
        {"422", JpegColour::kYCbCr, JpegSampling::k422},
        {"440", JpegColour::kYCbCr, JpegSampling::k440},
        {"420", JpegColour::kYCbCr, JpegSampling::k420},
        {"grey", JpegColour::kGrey, JpegSampling::k444}}) {
    JpegOptions o;
    o.colour = colour;
    o.sampling = sampling;
    o.progressive = true;
    const Bytes whole = WriteJpeg(72, 56, PhotoLike(72, 56), o);
    const std::vector<std::size_t> ends = ScanEnds(whole);
    for (std::size_t scan = 0; scan + 1 < ends.size(); ++scan) {
      // The midpoint keeps every earlier scan whole and about half of this one: with markers at
      // 600 and 1000, the first 800 bytes are kept.
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(
                                                         (ends[scan] + ends[scan + 1]) / 2));
      // For the 72 x 56 picture, JpegCover turns these into covers of 9 x 7, 18 x 14 and 27 x 21
      // pixels.
      for (const int eighths : {1, 2, 3}) {
        AddJpeg(corpus,
                std::string("cut") + name + "-scan" + std::to_string(scan) + "-" +
                    std::to_string(eighths) + "of8",
                cut, eighths, eighths);
      }
    }
  }
}

void TiffSeeds(const Corpus& corpus) {
  const Raster picture = GradientPicture(24, 16);
  struct Kind {
    const char* name;
    TiffKind kind;
    std::uint16_t compression;
    std::uint32_t tile;
  };
  // Compression and kind must suit each other: Group 4 fax, for example, codes only bilevel
  // pixels. The 16-pixel tile keeps to TIFF's rule that tile sides are multiples of 16, and the
  // 24-pixel width leaves the second tile half filled.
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
    // Only the two RGBA kinds ask for a picture with alpha; the others get one without it.
    const bool alpha = k.kind == TiffKind::kRgba || k.kind == TiffKind::kRgbaPremultiplied;
    // A palette holds at most 256 colours: a picture of 8 x 8 pixels has 64.
    TiffPage page{
        k.kind == TiffKind::kPalette ? GradientPicture(8, 8) : GradientPicture(24, 16, alpha),
        k.kind, k.compression};
    page.tileSize = k.tile;
    corpus.Add(k.name, WriteTiff({page}));
  }
  // BOTRIGHT says the first stored row is the bottom one and the first column the right one, so
  // showing the page upright takes a half turn.
  TiffPage rotated{picture, TiffKind::kRgb, COMPRESSION_NONE, ORIENTATION_BOTRIGHT, 5};
  corpus.Add("twoPagesRotated", WriteTiff({rotated, TiffPage{picture}}));
}

std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t c : text) {
    // Works on code units, so surrogate pairs need no special case. U+5199 becomes 51 99 in
    // big-endian order and 99 51 in little-endian. The braces below build a string from two
    // characters, so the zero byte of an ASCII letter is kept.
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// The target takes the first byte modulo 4 as its index: '[' is 91 and picks 3, the FE of a
// big-endian mark is 254 and picks 2, and an empty file takes 0. Changing a seed's first character
// can therefore change the key written.
void IniSeeds(const Corpus& corpus) {
  // The first byte picks which key the fuzz target writes.
  corpus.Add("program",
             "[Window]\r\nColor=2\r\nImageFile=C:\\pictures\\cover.bmp\r\n"
             "[Protect]\r\nProtect=shift\r\n");
  corpus.Add("handEdited",
             "; settings\n[window]\n  color = 0x3 \n\n[Other]\nKey=\"quoted\"\n"
             "[Protect]\nProtect = 'mouse'\n# not a comment=1\n");
  corpus.Add("noFinalBreak", "[Protect]\rProtect=none\r[Window]\rColor=$FFFFFFFF");
  // Covers a repeated key, a repeated section and a header that lacks its closing bracket.
  corpus.Add("duplicates", "[Window]\nColor=1\nColor=2\n[Window]\nColor=3\n[Window\nColor=4");
  corpus.Add("bom", "\xEF\xBB\xBF[Window]\r\nImageFile=/home/\xE5\x86\x99.jpg\r\n");
  corpus.Add("utf16le", Utf16(u"[Window]\r\nColor=1\r\nImageFile=\u5199\u771F.jpg\r\n", false));
  corpus.Add("utf16be", Utf16(u"[Protect]\nProtect=mouse\n[Window]\nColor=-2147483648", true));
  // A CP932 character's second byte may lie in the ASCII range, as 5E does here. A hex escape runs
  // on over any hex digits after it, so the character that follows must not be one.
  corpus.Add("cp932", "[Window]\r\nImageFile=D:\\\x8E\xCA\x90\x5E.jpg\r\nColor=3\r\n");
  corpus.Add("empty", "");
  // 3000 characters exceed the 2047 that the target allows a value read back to hold, and the
  // number doesn't fit in 32 bits.
  corpus.Add("long", "[Window]\nImageFile=" + std::string(3000, 'x') + "\nColor=99999999999\n");
}

void FileExtSeeds(const Corpus& corpus) {
  for (const char* name :
       {"C:\\pictures\\Cover.JPG", "/home/user/a.b/picture", "photo.tiff", "icon.Ico", ".bmp",
        "archive.tar.gz", "d:name.emf", "no extension", "trailing.", "写真.jpeg", "x.WMF"}) {
    // Several paths hold separators and can't serve as file names, so a hash cut to at most five
    // digits names the seed. std::hash differs between standard libraries; nothing should rely on
    // a particular number.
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
  // The format doubles as the target's folder name, and the prefix keeps these files apart from
  // the good seeds there.
  for (const HostilePicture& picture : HostilePictures()) {
    const Corpus corpus(out / picture.format);
    // The JPEG target takes its first two bytes as the cover's size, so a bare file would lose its
    // opening marker to them.
    if (picture.format == "jpeg") {
      AddJpeg(corpus, "hostile-" + picture.name, picture.bytes);
    } else {
      corpus.Add("hostile-" + picture.name, picture.bytes);
    }
  }
  return 0;
}
