// Fuzz target: .wmf and .emf files, read and checked as a load does, then drawn at screen size
// on a canvas that draws nothing, so that the drawing's cost model runs on every input: a bad
// file must raise EInvalidGraphic and nothing else, and a drawing that ran to its end must
// have stayed within its cost.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "forms/Exceptions.h"
#include "forms/graphics/metafile/MetafileDocument.h"
#include "forms/graphics/metafile/MetafileLimits.h"
#include "forms/graphics/metafile/MetafilePlayer.h"
#include "forms/graphics/metafile/NullCanvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace metafile = forms::metafile;
  std::shared_ptr<metafile::MetafileDocument> document;
  try {
    document = metafile::ParseMetafile({data, size});
    metafile::CheckMetafile(*document);
  } catch (const forms::EInvalidGraphic&) {
    return 0;
  }
  metafile::NullCanvas canvas;
  const auto report = metafile::PlayMetafile(*document, canvas, {0, 0, 1920, 1080});
  forms::fuzz::Expect(report.stopped || report.cost <= metafile::kMaxDrawingCost,
                      "a drawing that ends stays within its cost");
  return 0;
}
