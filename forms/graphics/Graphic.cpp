// Loading and drawing shared by every picture kind.
#include "forms/graphics/Graphic.h"

#include "forms/FileSystem.h"
#include "forms/graphics/RasterDecoding.h"

namespace forms {

void TGraphic::LoadFromFile(const std::string& fileName) {
  LoadFromBytes(ReadFileBytes(fileName, kMaxPictureFileBytes));
}

// Decode first: the old picture is replaced only by a new one that decodes (or whose
// decoding has started after every check of its header).
void TRasterGraphic::LoadFromBytes(std::span<const std::uint8_t> data) {
  Replace({std::make_shared<const Raster>(Decode(data)), nullptr, {}});
}

void TRasterGraphic::SetRaster(Raster raster) {
  Replace({std::make_shared<const Raster>(std::move(raster)), nullptr, {}});
}

void TRasterGraphic::Replace(DecodedRaster decoded) {
  raster_ = std::move(decoded.raster);
  decoding_ = std::move(decoded.decoding);
  size_ = decoded.size;
  keyed_.reset();
}

const Raster* TRasterGraphic::PixelData() const {
  if (decoding_) decoding_->WaitUntilDecoded();
  return raster_.get();
}

int TRasterGraphic::WaitForRows(int rows) const {
  if (decoding_) return decoding_->WaitForRows(rows);
  return Height();
}

int TRasterGraphic::WaitForRowsAtMost(int rows, std::chrono::milliseconds most) const {
  if (decoding_) return decoding_->WaitForRowsAtMost(rows, most);
  return Height();
}

const Raster& TRasterGraphic::KeyedRaster() const {
  if (!keyed_) {
    Raster keyed = *PixelData();
    const std::uint32_t key = keyed.At(0, keyed.height - 1) & 0x00FFFFFF;
    for (std::uint32_t& pixel : keyed.pixels) {
      if ((pixel & 0x00FFFFFF) == key) pixel = key;  // alpha 0
    }
    keyed.hasAlpha = true;
    keyed_ = std::make_shared<const Raster>(std::move(keyed));
  }
  return *keyed_;
}

void TRasterGraphic::Draw(TCanvas& canvas, const TRect& dest) const {
  if (Empty()) return;
  // A drawing that can be given up waits for a decoding still at work only until it is.
  constexpr std::chrono::milliseconds kAskAgain{20};
  while (decoding_ && decoding_->WaitForRowsAtMost(raster_->height, kAskAgain) < raster_->height) {
    if (canvas.Cancelled()) return;
  }
  canvas.StretchDraw(dest, Transparent() ? KeyedRaster() : *PixelData());
}

}  // namespace forms
