// TMetafile: a Windows metafile (.wmf, .emf).
#pragma once

#include "forms/graphics/Graphic.h"

namespace forms {

// Registered so that metafiles are recognised by their extension; drawing them needs a
// metafile player, which this library does not have yet, so loading one raises
// EInvalidGraphic and the picture stays as it was.
class TMetafile : public TGraphic {
 public:
  void LoadFromBytes(std::span<const std::uint8_t> data) override;
  int Width() const override { return 0; }
  int Height() const override { return 0; }
  bool Empty() const override { return true; }
  void Draw(TCanvas&, const TRect&) const override {}
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TMetafile>(); }
};

}  // namespace forms
