// TImageList: a non-visual list of equally sized images (button glyphs), filled from bitmaps.
#include "forms/components/ImageList.h"

#include <algorithm>
#include <cmath>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/BmpDecoder.h"

namespace forms {
namespace {

// Cuts bitmaps into images of one common size and keeps two parallel lists: the images as they
// were cut, and the same images at the current size. Layout properties only queue bitmaps; Loaded
// decodes and cuts them once the size is final, since setting a size empties the list. A change of
// scale rebuilds the current images from the cut ones. Sizes pass through the range check here
// before they are stored, so a refused size leaves the list as it was.
int CheckedSize(int size, const char* what) {
  if (size < 1 || size > TImageList::kMaxImageSize) {
    throw Exception(std::string("an image list's ") + what + " must be 1 to " +
                    std::to_string(TImageList::kMaxImageSize) + ", not " + std::to_string(size));
  }
  return size;
}

// The pixel value a TColor (0x00BBGGRR) has in a raster (0xAARRGGBB), alpha left out.
std::uint32_t RasterRgb(TColor color) {
  // Red and blue change places: the TColor 0x00112233 has red 0x33 and blue 0x11 and becomes
  // 0x332211.
  return (static_cast<std::uint32_t>(RedOf(color)) << 16) |
         (static_cast<std::uint32_t>(GreenOf(color)) << 8) |
         static_cast<std::uint32_t>(BlueOf(color));
}

// The caller must keep left + width within the bitmap, since columns are not checked here; rows
// are.
Raster CutImage(const Raster& bitmap, int left, int width, int height, bool keyed,
                std::uint32_t key) {
  Raster image = MakeRaster(width, height);
  image.hasAlpha = true;
  // Starting fully transparent settles both the rows a short bitmap lacks and the keyed pixels
  // skipped below.
  std::fill(image.pixels.begin(), image.pixels.end(), 0u);
  for (int y = 0; y < std::min(height, bitmap.height); ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = bitmap.At(left + x, y);
      if (keyed && (pixel & 0xFFFFFFu) == key) continue;
      // A bitmap without alpha gets opaque pixels, since the image itself is marked as having
      // alpha.
      image.At(x, y) = bitmap.hasAlpha ? pixel : (pixel | 0xFF000000u);
    }
  }
  return image;
}

// One channel (bits `shift` up) of a pixel, weighted by its alpha: colours of transparent
// pixels must not bleed into their neighbours.
double Premultiplied(std::uint32_t pixel, int shift) {
  // Half-transparent red, 0x80FF0000, gives 255 * 128 / 255 = 128 for red.
  return ((pixel >> shift) & 0xFFu) * ((pixel >> 24) / 255.0);
}

// `image` resampled to width x height: each new pixel is the average of the area it covers
// in the old one, which keeps a glyph's thin lines at any factor.
Raster Resampled(const Raster& image, int width, int height) {
  Raster result = MakeRaster(width, height);
  result.hasAlpha = true;
  // Old pixels per new pixel: 16 to 24 wide gives 0.667, so new column 1 spans 0.667 to 1.333 and
  // takes equal parts of old columns 0 and 1.
  const double scaleX = static_cast<double>(image.width) / width;
  const double scaleY = static_cast<double>(image.height) / height;
  for (int y = 0; y < height; ++y) {
    const double top = y * scaleY;
    const double bottom = (y + 1) * scaleY;
    for (int x = 0; x < width; ++x) {
      const double left = x * scaleX;
      const double right = (x + 1) * scaleX;
      double sum[4] = {};  // alpha, then red, green and blue weighted by alpha
      // The second bound matters when rounding puts `bottom` a hair past the last row, which would
      // otherwise read outside the image.
      for (int sy = static_cast<int>(top); sy < bottom && sy < image.height; ++sy) {
        // The part of this old row that lies within the new pixel, from 0 to 1.
        const double coverY = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
        for (int sx = static_cast<int>(left); sx < right && sx < image.width; ++sx) {
          const double cover =
              coverY * (std::min<double>(sx + 1, right) - std::max<double>(sx, left));
          const std::uint32_t pixel = image.At(sx, sy);
          sum[0] += cover * (pixel >> 24);
          sum[1] += cover * Premultiplied(pixel, 16);
          sum[2] += cover * Premultiplied(pixel, 8);
          sum[3] += cover * Premultiplied(pixel, 0);
        }
      }
      const double area = scaleX * scaleY;
      // Rounding in the sums may push the average slightly over 255, which would overflow the
      // alpha byte.
      const double alpha = std::min(sum[0] / area, 255.0);
      // Undoes the alpha weighting. Half opaque red and half transparent gives alpha 127.5 and
      // weighted red 127.5, so red is 127.5 * 255 / 127.5 = 255: the edge fades but keeps its
      // colour. Alpha 0 would divide by zero, so its colour is 0.
      const auto channel = [&](double weighted) {
        return alpha > 0 ? static_cast<std::uint32_t>(
                               std::lround(std::clamp(weighted / area * 255.0 / alpha, 0.0, 255.0)))
                         : 0u;
      };
      result.At(x, y) = (static_cast<std::uint32_t>(std::lround(alpha)) << 24) |
                        (channel(sum[1]) << 16) | (channel(sum[2]) << 8) | channel(sum[3]);
    }
  }
  return result;
}

}  // namespace

void TImageList::ChangeScale(int multiplier, int divisor) {
  // Both sizes are checked before anything changes, so a size out of range throws with images and
  // size still in step.
  const int width = CheckedSize(ScaleLayoutValue(width_, multiplier, divisor), "width");
  const int height = CheckedSize(ScaleLayoutValue(height_, multiplier, divisor), "height");
  // From the images as they were added: resampling a resampled image would blur it more at
  // every change of density.
  for (std::size_t i = 0; i < images_.size(); ++i) {
    const Raster& added = addedImages_[i];
    // At the size it was cut in, an image is copied unchanged, so scaling back restores it
    // exactly.
    images_[i] =
        added.width == width && added.height == height ? added : Resampled(added, width, height);
  }
  width_ = width;
  height_ = height;
}

// Empties the list even when the width stays the same; images of another width would break the
// rule that all have one size.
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

// Images go to the end of the list, so earlier indexes stay valid.
int TImageList::AddBitmap(std::span<const std::uint8_t> bmpBytes, TColor transparentColor) {
  const Raster bitmap = DecodeBmp(bmpBytes);
  if (bitmap.width < width_) {
    throw Exception("a bitmap " + std::to_string(bitmap.width) +
                    " pixels wide holds no image of image list " + Name() + " (" +
                    std::to_string(width_) + " wide)");
  }
  // With clNone a key is still computed below, but CutImage ignores it.
  const bool keyed = transparentColor != clNone;
  const std::uint32_t key = transparentColor == clDefault
                                ? bitmap.At(0, bitmap.height - 1) & 0xFFFFFFu
                                : RasterRgb(transparentColor);
  const int first = Count();
  // Columns left over at the right are dropped: 50 pixels at width 16 give images at 0, 16 and 32,
  // and the last 2 columns are unused.
  for (int left = 0; left + width_ <= bitmap.width; left += width_) {
    addedImages_.push_back(CutImage(bitmap, left, width_, height_, keyed, key));
    // Both lists grow together, because ChangeScale pairs them by index.
    images_.push_back(addedImages_.back());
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
    // Only a span is kept, not a copy, so the bytes must stay alive until Loaded has run.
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
      // Decoding happens long after parsing, so the stored property value supplies the layout line
      // for the message.
      ThrowLayoutError(bitmap.name, bitmap.name.AsString() + ": " + error.what());
    }
  }
  pending_.clear();
}

}  // namespace forms
