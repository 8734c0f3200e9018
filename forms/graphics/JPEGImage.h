// TJPEGImage: a JPEG picture, decoded at the smallest scale that still covers the screen.
#pragma once

#include "forms/graphics/Graphic.h"

namespace forms {

// Process-wide JPEG settings. `coverSize` is the largest size a picture is drawn at (the
// screen, in device pixels); the application sets it at start-up. Empty: decode full size.
// Bitmaps, TIFF files and icons read from a file are decoded to at most this size too.
struct TJPEGDefaults {
  Size coverSize;
};
extern TJPEGDefaults JPEGDefaults;

class TJPEGImage : public TRasterGraphic {
 public:
  std::unique_ptr<TGraphic> Clone() const override;
  // Takes over the decoding StartPicturePrefetch began for the same, unchanged file at the
  // current cover size; otherwise decodes the file on a helper thread, reading it through a
  // window as the rows need it.
  void LoadFromFile(const std::string& fileName) override;

  // The picture's own size, whatever scale it was decoded at.
  int Width() const override { return Empty() ? 0 : stored_.width; }
  int Height() const override { return Empty() ? 0 : stored_.height; }

 protected:
  Raster Decode(std::span<const std::uint8_t> data) const override;

 private:
  mutable Size stored_;
};

}  // namespace forms
