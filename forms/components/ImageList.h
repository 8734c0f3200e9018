// TImageList: a non-visual list of equally sized images (button glyphs), filled from bitmaps.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "forms/components/Component.h"
#include "forms/components/Layout.h"
#include "forms/graphics/Raster.h"

namespace forms {

// Transparent colours for TImageList::AddBitmap.
inline constexpr TColor clNone = 0x1FFFFFFF;     // nothing is transparent
inline constexpr TColor clDefault = 0x20000000;  // the colour of the bottom-left pixel

class TImageList : public TComponent {
 public:
  // The size of every image, 1 to kMaxImageSize pixels. Changing it empties the list.
  static constexpr int kMaxImageSize = 256;
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int width);
  void SetHeight(int height);

  int Count() const { return static_cast<int>(images_.size()); }
  // The image at `index`; throws forms::Exception when there is none.
  const Raster& Image(int index) const;

  // Decodes a .bmp file and adds it cut into Width-wide images from the left (a bitmap
  // narrower than Width is refused; rows beyond Height are left out, missing ones are
  // transparent). Pixels of `transparentColor` become transparent (see clNone and
  // clDefault). Returns the index of the first image added.
  int AddBitmap(std::span<const std::uint8_t> bmpBytes, TColor transparentColor);
  void Clear() {
    images_.clear();
    addedImages_.clear();
  }

  // Bitmaps = 'file.bmp' adds a resource file, the colour of its
  // bottom-left pixel transparent, once Width and Height are read (the layout may give
  // them after it).
  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;
  void Loaded() override;
  // The image size scales, and every image is resampled to it.
  void ChangeScale(int multiplier, int divisor) override;

 private:
  struct PendingBitmap {
    LayoutValue name;
    std::span<const std::uint8_t> bytes;
  };

  int width_ = 16;
  int height_ = 16;
  std::vector<Raster> images_;
  std::vector<Raster> addedImages_;  // as AddBitmap cut them, before any scaling
  std::vector<PendingBitmap> pending_;
};

}  // namespace forms
