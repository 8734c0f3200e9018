// The registry of picture formats: which graphic class reads which file extension.
#include "forms/graphics/PictureFormats.h"

#include <vector>

#include "forms/SysUtils.h"
#include "forms/graphics/Bitmap.h"
#include "forms/graphics/Icon.h"
#include "forms/graphics/JPEGImage.h"
#include "forms/graphics/Metafile.h"
#include "forms/graphics/WICImage.h"

namespace forms {
namespace {

// Maps file extensions to factories for graphics and, where a format has one, to the function that
// starts its decoding. Lookups scan one table that is built on first use and not changed
// afterwards, so the pointers and spans handed out stay valid while the program runs.
template <class T>
std::unique_ptr<TGraphic> Create() {
  return std::make_unique<T>();
}

// The order in which the formats register; the picture-open dialog lists them backwards.
const std::vector<PictureFormat>& Formats() {
  // Metafiles leave startDecoding null, so a caller must check it before calling.
  static const std::vector<PictureFormat> formats = {
      {"wmf", "Metafiles", Create<TMetafile>},
      {"emf", "Enhanced Metafiles", Create<TMetafile>},
      {"ico", "Icons", Create<TIcon>, StartIcoFileDecoding},
      {"tiff", "TIFF Images", Create<TWICImage>, StartTiffFileDecoding},
      {"tif", "TIFF Images", Create<TWICImage>, StartTiffFileDecoding},
      {"bmp", "Bitmaps", Create<TBitmap>, StartBmpFileDecoding},
      {"jpeg", "JPEG Image File", Create<TJPEGImage>, StartJpegFileDecoding},
      {"jpg", "JPEG Image File", Create<TJPEGImage>, StartJpegFileDecoding},
  };
  return formats;
}

}  // namespace

std::span<const PictureFormat> RegisteredPictureFormats() { return Formats(); }

const PictureFormat* FindPictureFormat(std::string_view extension) {
  // Drops one dot at most: ".BMP" becomes "bmp" and matches, while "..bmp" keeps a dot and finds
  // nothing, as does an empty extension.
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  const std::string wanted = AsciiLowerCase(extension);
  for (const auto& format : Formats()) {
    if (format.extension == wanted) return &format;
  }
  return nullptr;
}

}  // namespace forms
