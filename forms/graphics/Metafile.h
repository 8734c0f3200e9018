// TMetafile: a Windows metafile (.wmf, .emf).
#pragma once

#include <memory>

#include "forms/graphics/Graphic.h"

namespace forms {

namespace metafile {
struct MetafileDocument;
}

// A picture made of drawing records, played at the size it is drawn at, so it stays sharp
// however far it is stretched.
class TMetafile : public TGraphic {
 public:
  // Parses the file and plays it once without drawing, so every error (a malformed record,
  // a file past the limits) is raised here; on error the picture stays as it was.
  void LoadFromBytes(std::span<const std::uint8_t> data) override;
  int Width() const override;
  int Height() const override;
  bool Empty() const override { return !document_; }
  void Draw(TCanvas& canvas, const TRect& dest) const override;
  std::unique_ptr<TGraphic> Clone() const override;

 private:
  std::shared_ptr<const metafile::MetafileDocument> document_;
};

}  // namespace forms
