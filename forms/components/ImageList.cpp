// TImageList: a non-visual list of equally sized images (button glyphs), filled from bitmaps.
#include "forms/components/ImageList.h"

#include <algorithm>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/BmpDecoder.h"

namespace forms {
namespace {

int CheckedSize(int size, const char* what) {
  if (size < 1 || size > TImageList::kMaxImageSize) {
    throw Exception(std::string("an image list's ") + what + " must be 1 to " +
                    std::to_string(TImageList::kMaxImageSize) + ", not " + std::to_string(size));
  }
  return size;
}

// The pixel value a TColor (0x00BBGGRR) has in a raster (0xAARRGGBB), alpha left out.
std::uint32_t RasterRgb(TColor color) {
  return (static_cast<std::uint32_t>(RedOf(color)) << 16) |
         (static_cast<std::uint32_t>(GreenOf(color)) << 8) |
         static_cast<std::uint32_t>(BlueOf(color));
}

Raster CutImage(const Raster& bitmap, int left, int width, int height, bool keyed,
                std::uint32_t key) {
  Raster image = MakeRaster(width, height);
  image.hasAlpha = true;
  std::fill(image.pixels.begin(), image.pixels.end(), 0u);
  for (int y = 0; y < std::min(height, bitmap.height); ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = bitmap.At(left + x, y);
      if (keyed && (pixel & 0xFFFFFFu) == key) continue;
      image.At(x, y) = bitmap.hasAlpha ? pixel : (pixel | 0xFF000000u);
    }
  }
  return image;
}

}  // namespace

void TImageList::SetWidth(int width) {
  width_ = CheckedSize(width, "width");
  Clear();
}

void TImageList::SetHeight(int height) {
  height_ = CheckedSize(height, "height");
  Clear();
}

const Raster& TImageList::Image(int index) const {
  if (index < 0 || index >= Count()) {
    throw Exception("image list " + Name() + " has no image " + std::to_string(index));
  }
  return images_[static_cast<std::size_t>(index)];
}

int TImageList::AddBitmap(std::span<const std::uint8_t> bmpBytes, TColor transparentColor) {
  const Raster bitmap = DecodeBmp(bmpBytes);
  if (bitmap.width < width_) {
    throw Exception("a bitmap " + std::to_string(bitmap.width) +
                    " pixels wide holds no image of image list " + Name() + " (" +
                    std::to_string(width_) + " wide)");
  }
  const bool keyed = transparentColor != clNone;
  const std::uint32_t key = transparentColor == clDefault
                                ? bitmap.At(0, bitmap.height - 1) & 0xFFFFFFu
                                : RasterRgb(transparentColor);
  const int first = Count();
  for (int left = 0; left + width_ <= bitmap.width; left += width_) {
    images_.push_back(CutImage(bitmap, left, width_, height_, keyed, key));
  }
  return first;
}

bool TImageList::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                   LayoutBinder& binder) {
  if (name == "Width") {
    SetWidth(value.AsInteger());
  } else if (name == "Height") {
    SetHeight(value.AsInteger());
  } else if (name == "Bitmaps") {
    pending_.push_back({value, binder.Resource(value)});
  } else {
    return TComponent::SetLayoutProperty(name, value, binder);
  }
  return true;
}

void TImageList::Loaded() {
  for (const PendingBitmap& bitmap : pending_) {
    try {
      AddBitmap(bitmap.bytes, clDefault);
    } catch (const Exception& error) {
      ThrowLayoutError(bitmap.name, bitmap.name.AsString() + ": " + error.what());
    }
  }
  pending_.clear();
}

}  // namespace forms
