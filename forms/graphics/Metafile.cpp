// TMetafile: a Windows metafile (.wmf, .emf).
#include "forms/graphics/Metafile.h"

#include "forms/Exceptions.h"

namespace forms {

void TMetafile::LoadFromBytes(std::span<const std::uint8_t>) {
  throw EInvalidGraphic("metafile pictures (.wmf, .emf) cannot be shown yet");
}

}  // namespace forms
