// TGraphic and TRasterGraphic: the base of every picture kind.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "forms/Types.h"
#include "forms/graphics/Canvas.h"
#include "forms/graphics/Raster.h"

namespace forms {

class RasterDecoding;
struct DecodedRaster;

// The largest picture file the library reads; a larger one raises EReadError.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{512} << 20;

class TGraphic : public TObject {
 public:
  // Reads and decodes the file. On any error the graphic keeps what it held before.
  virtual void LoadFromFile(const std::string& fileName);
  // Decodes a whole file held in memory; the same contract as LoadFromFile.
  virtual void LoadFromBytes(std::span<const std::uint8_t> data) = 0;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;

  // Draws the picture stretched to `dest`.
  virtual void Draw(TCanvas& canvas, const TRect& dest) const = 0;

  // A copy sharing the decoded data (pictures are immutable once loaded).
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  // The decoded pixels for graphics that have them, else null. Waits for a decoding that is
  // still running.
  virtual const Raster* PixelData() const { return nullptr; }

  // For drawing a picture while it is still being decoded, top row first: its raster as far
  // as it is decoded (size and transparency are set; only rows counted by WaitForRows may be
  // read), and the wait until its first `rows` rows are final, which returns how many are.
  virtual const Raster* PixelsSoFar() const { return PixelData(); }
  virtual int WaitForRows(int rows) const { return rows; }
  // The same, waiting at most `most`: for a drawing that must be able to give up.
  virtual int WaitForRowsAtMost(int rows, std::chrono::milliseconds) const {
    return WaitForRows(rows);
  }

  // A transparent graphic lets the background show where its pixels have the colour of
  // its bottom-left pixel.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }

 private:
  bool transparent_ = false;
};

// A graphic whose content is a decoded raster.
class TRasterGraphic : public TGraphic {
 public:
  void LoadFromBytes(std::span<const std::uint8_t> data) final;
  // The picture's own size, also when its raster was decoded smaller.
  int Width() const override { return raster_ ? (size_.width ? size_.width : raster_->width) : 0; }
  int Height() const override {
    return raster_ ? (size_.height ? size_.height : raster_->height) : 0;
  }
  bool Empty() const override { return !raster_ || raster_->Empty(); }
  void Draw(TCanvas& canvas, const TRect& dest) const override;
  const Raster* PixelData() const override;
  const Raster* PixelsSoFar() const override { return raster_.get(); }
  int WaitForRows(int rows) const override;
  int WaitForRowsAtMost(int rows, std::chrono::milliseconds most) const override;

  // Takes over already decoded pixels.
  void SetRaster(Raster raster);

 protected:
  virtual Raster Decode(std::span<const std::uint8_t> data) const = 0;
  void ShareRasterWith(TRasterGraphic& copy) const {
    copy.raster_ = raster_;
    copy.decoding_ = decoding_;
    copy.size_ = size_;
    copy.SetTransparent(Transparent());
  }
  // Takes over a picture, whole or whose rows are still being decoded (drawn as they become
  // final; the decoding stops when the picture goes).
  void Replace(DecodedRaster decoded);

 private:
  // The raster with its bottom-left colour made transparent, made on first use.
  const Raster& KeyedRaster() const;

  std::shared_ptr<const Raster> raster_;
  // While the raster is being decoded; shared with copies, which show the same pixels.
  std::shared_ptr<const RasterDecoding> decoding_;
  Size size_;
  mutable std::shared_ptr<const Raster> keyed_;
};

}  // namespace forms
