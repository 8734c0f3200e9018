// Decoder for JPEG files, through libjpeg: scale choice, colour handling, the raster.
#include "forms/graphics/codecs/JpegDecoder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/JpegSession.h"
#include "forms/graphics/codecs/RowShrinker.h"

namespace forms {
namespace {

// libjpeg-turbo writes 0xAARRGGBB words directly in this byte order.
constexpr J_COLOR_SPACE kPixelSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// One decompressor on one file; every libjpeg failure becomes EInvalidGraphic.
class JpegReader {
 public:
  explicit JpegReader(ByteSource& file) { Check(jpeg::Open(state_.session, file)); }

  const jpeg_decompress_struct& Info() const { return state_.session.info; }

  // The numerator M of the smallest scale M/8 whose output still covers `cover`.
  unsigned ChooseScale(Size cover) {
    if (cover.width <= 0 || cover.height <= 0) return 8;
    for (unsigned numerator = 1; numerator < 8; ++numerator) {
      Check(jpeg::CalcOutputSize(state_.session, numerator));
      if (Info().output_width >= static_cast<unsigned>(cover.width) &&
          Info().output_height >= static_cast<unsigned>(cover.height)) {
        return numerator;
      }
    }
    return 8;
  }

  // Sets Info()'s output size for numerator/8.
  void CalcOutputSize(unsigned numerator) {
    Check(jpeg::CalcOutputSize(state_.session, numerator));
  }

  void Start(unsigned numerator, J_COLOR_SPACE space) {
    Check(jpeg::Start(state_.session, numerator, space));
    if (Info().output_components != 4) {
      throw EInvalidGraphic("JPEG: unexpected number of output components");
    }
  }

  void ReadScans() { Check(jpeg::ReadScans(state_.session)); }

  // Ends ReadScans soon; may be called from any thread.
  void Stop() { state_.session.stopRequested.store(true, std::memory_order_relaxed); }

  // Reads the rows from the next one up to `endRow` into `rows`, `width` pixels each, the next
  // row first.
  void ReadRows(std::uint32_t* rows, int width, int endRow) {
    Check(jpeg::ReadRows(state_.session, reinterpret_cast<std::uint8_t*>(rows),
                         static_cast<std::size_t>(width) * 4, static_cast<unsigned>(endRow)));
  }

 private:
  // Owns the session in place: it must not move, and it is closed even when the
  // constructor above throws.
  struct State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { jpeg::Close(session); }
    jpeg::Session session{};
  };

  void Check(bool ok) const {
    if (!ok) throw EInvalidGraphic(std::string("JPEG: ") + state_.session.message);
  }

  State state_;
};

bool IsCmyk(const jpeg_decompress_struct& info) {
  return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

std::uint32_t Channel(std::uint32_t ink, std::uint32_t black) {
  return ((255 - ink) * (255 - black) + 127) / 255;
}

// libjpeg leaves CMYK as it is stored; files with an Adobe marker (Photoshop's) store the
// inks inverted, 0 meaning full ink.
void ConvertCmyk(std::span<std::uint32_t> pixels, bool inverted) {
  const std::uint32_t flip = inverted ? 255 : 0;
  for (std::uint32_t& pixel : pixels) {
    const auto* ink = reinterpret_cast<const std::uint8_t*>(&pixel);
    const std::uint32_t black = ink[3] ^ flip;
    const std::uint32_t red = Channel(ink[0] ^ flip, black);
    const std::uint32_t green = Channel(ink[1] ^ flip, black);
    const std::uint32_t blue = Channel(ink[2] ^ flip, black);
    pixel = 0xFF000000u | red << 16 | green << 8 | blue;
  }
}

// Rows decoded per step: enough that handing them over costs nothing next to decoding them,
// few enough that a drawing waiting for them follows closely.
constexpr int kRowsPerStep = 16;

// One JPEG file's rows, decoded a few at a time and, where the scale leaves them larger than
// the cover, averaged into a raster of the cover's size. The header is read and libjpeg
// set up on construction, so every error of the header and the set-up is raised there; a
// progressive file's scans are read with the first rows.
class JpegRows : public RowDecoder {
 public:
  // The picture's own size is not limited: its rows are averaged into the raster as they come.
  // The raster (the cover's size, or the picture's own where there is none) is what must fit
  // the pixel limit, before libjpeg allocates anything for the picture.
  JpegRows(ByteSource& file, Size cover) : reader_(file) {
    const jpeg_decompress_struct& info = reader_.Info();
    stored_ = {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    cmyk_ = IsCmyk(info);
    const unsigned numerator = reader_.ChooseScale(cover);
    reader_.CalcOutputSize(numerator);
    scaled_ = {static_cast<int>(info.output_width), static_cast<int>(info.output_height)};
    shown_ = ShrunkSize(scaled_, cover);
    CheckRasterSize(shown_.width, shown_.height);
    reader_.Start(numerator, cmyk_ ? JCS_CMYK : kPixelSpace);
  }

  Size Stored() const { return stored_; }

  // The picture to decode into, at the size it is shown at, its pixels not yet written.
  Raster MakeOutput() const { return MakeRasterToOverwrite(shown_.width, shown_.height); }

  void Stop() override { reader_.Stop(); }

  int DecodeRows(Raster& raster, int firstRow) override {
    // A progressive file's scans are read before its first row, on the thread that decodes the
    // rows: a large file, or one on a slow disk, does not hold back the set-up.
    if (!scansRead_) {
      reader_.ReadScans();
      scansRead_ = true;
    }
    if (shown_ == scaled_) {
      const int endRow = std::min(firstRow + kRowsPerStep, raster.height);
      ReadBand(&raster.At(0, firstRow), endRow);
      return endRow;
    }
    if (!shrinker_) {
      shrinker_.emplace(scaled_, true, raster);
      band_.resize(static_cast<std::size_t>(scaled_.width) * kRowsPerStep);
    }
    // A band may end no output row where the scale leaves many rows for each.
    while (shrinker_->RowsWritten() <= firstRow) {
      const int next = static_cast<int>(reader_.Info().output_scanline);
      if (next >= scaled_.height) {
        shrinker_->Flush();
        break;
      }
      const int endRow = std::min(next + kRowsPerStep, scaled_.height);
      ReadBand(band_.data(), endRow);
      for (int y = next; y < endRow; ++y) {
        shrinker_->AddRow(y, band_.data() + static_cast<std::size_t>(y - next) * scaled_.width);
      }
    }
    return shrinker_->RowsWritten();
  }

 private:
  // Reads the rows from the next one up to `endRow` into `rows`, at the scaled width.
  void ReadBand(std::uint32_t* rows, int endRow) {
    const int count = endRow - static_cast<int>(reader_.Info().output_scanline);
    reader_.ReadRows(rows, scaled_.width, endRow);
    if (cmyk_) {
      ConvertCmyk(std::span(rows, static_cast<std::size_t>(scaled_.width) * count),
                  reader_.Info().saw_Adobe_marker);
    }
  }

  JpegReader reader_;
  Size stored_;
  Size scaled_;  // the size libjpeg decodes at
  Size shown_;   // the size of the raster
  bool cmyk_ = false;
  bool scansRead_ = false;
  std::optional<RowShrinker> shrinker_;  // made on the first rows, writing into their raster
  std::vector<std::uint32_t> band_;      // the scaled rows being averaged
};

// The same rows decoded from a file they own: for decoding on a helper thread.
class OwnedJpegRows final : public RowDecoder {
 public:
  OwnedJpegRows(std::unique_ptr<ByteSource> file, Size cover)
      : file_(std::move(file)), rows_(*file_, cover) {}
  const JpegRows& Rows() const { return rows_; }
  int DecodeRows(Raster& raster, int firstRow) override {
    return rows_.DecodeRows(raster, firstRow);
  }
  void Stop() override { rows_.Stop(); }

 private:
  std::unique_ptr<ByteSource> file_;  // first: the rows read from it
  JpegRows rows_;
};

}  // namespace

Raster DecodeJpeg(std::span<const std::uint8_t> file, Size cover) {
  MemoryBytes bytes(file, "JPEG file");
  JpegRows rows(bytes, cover);
  // libjpeg writes every row, or the decoding fails and the raster is dropped.
  Raster raster = rows.MakeOutput();
  for (int row = 0; row < raster.height;) row = rows.DecodeRows(raster, row);
  return raster;
}

DecodedRaster StartJpegDecoding(std::unique_ptr<ByteSource> file, Size cover) {
  auto rows = std::make_unique<OwnedJpegRows>(std::move(file), cover);
  auto raster = std::make_shared<Raster>(rows->Rows().MakeOutput());
  const Size stored = rows->Rows().Stored();
  auto decoding = std::make_shared<const RasterDecoding>(raster, std::move(rows));
  return {std::move(raster), std::move(decoding), stored};
}

Size ReadJpegSize(std::span<const std::uint8_t> file) {
  MemoryBytes bytes(file, "JPEG file");
  JpegReader reader(bytes);
  return {static_cast<int>(reader.Info().image_width),
          static_cast<int>(reader.Info().image_height)};
}

}  // namespace forms
