// Fuzz target: .wmf and .emf files, read and played once onto a canvas that draws nothing, as
// a load does; a bad file must raise EInvalidGraphic and nothing else.
#include <cstddef>
#include <cstdint>

#include "forms/Exceptions.h"
#include "forms/graphics/Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  forms::TMetafile metafile;
  try {
    metafile.LoadFromBytes({data, size});
  } catch (const forms::EInvalidGraphic&) {
  }
  return 0;
}
