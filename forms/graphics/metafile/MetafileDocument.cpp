// Recognising a metafile by its first bytes, and the picture size both kinds share.
#include "forms/graphics/metafile/MetafileDocument.h"

#include <cmath>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/metafile/MetafileSize.h"

namespace forms::metafile {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

bool LooksLikeEmf(const ByteReader& in) {
  return in.Has(0, 44) && in.U32(0) == 1 && in.U32(40) == kEmfSignature;
}

bool LooksLikeWmf(const ByteReader& in) {
  if (in.Has(0, 4) && in.U32(0) == kPlaceableKey) return true;
  return in.Has(0, 4) && (in.U16(0) == 1 || in.U16(0) == 2) && in.U16(2) == 9;
}

}  // namespace

Size PixelSizeOf(double width, double height) {
  if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
    throw EInvalidGraphic("metafile has an empty picture frame");
  }
  // A picture measured in metres would make a bitmap larger than any picture we decode:
  // keep its proportions at the largest size allowed.
  const double pixels = width * height;
  const double limit = static_cast<double>(kMaxPicturePixels);
  if (pixels > limit) {
    const double shrink = std::sqrt(limit / pixels);
    return {std::max(1, static_cast<int>(width * shrink)),
            std::max(1, static_cast<int>(height * shrink))};
  }
  return {std::max(1, static_cast<int>(std::lround(width))),
          std::max(1, static_cast<int>(std::lround(height)))};
}

std::shared_ptr<MetafileDocument> ParseMetafile(std::span<const std::uint8_t> data) {
  auto document = std::make_shared<MetafileDocument>();
  const ByteReader in(data, "metafile");
  if (LooksLikeEmf(in)) {
    document->kind = MetafileKind::Emf;
  } else if (LooksLikeWmf(in)) {
    document->kind = MetafileKind::Wmf;
  } else {
    throw EInvalidGraphic("not a Windows metafile (neither a WMF nor an EMF header)");
  }
  document->bytes.assign(data.begin(), data.end());
  if (document->kind == MetafileKind::Emf) {
    ParseEmf(*document);
  } else {
    ParseWmf(*document);
  }
  return document;
}

}  // namespace forms::metafile
