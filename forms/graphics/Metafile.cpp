// TMetafile: a Windows metafile (.wmf, .emf).
#include "forms/graphics/Metafile.h"

#include "forms/graphics/metafile/MetafileDocument.h"
#include "forms/graphics/metafile/MetafilePlayer.h"

namespace forms {
void TMetafile::LoadFromBytes(std::span<const std::uint8_t> data) {
  auto document = metafile::ParseMetafile(data);
  metafile::CheckMetafile(*document);
  document_ = std::move(document);
}

int TMetafile::Width() const { return document_ ? document_->pixelSize.width : 0; }

int TMetafile::Height() const { return document_ ? document_->pixelSize.height : 0; }

void TMetafile::Draw(TCanvas& canvas, const TRect& dest) const {
  if (!document_) return;
  // The same records played without error at load time, whatever the size; a drawing that
  // spends its cost stops, keeping what it drew.
  metafile::PlayMetafile(*document_, canvas, dest);
}

std::unique_ptr<TGraphic> TMetafile::Clone() const {
  auto copy = std::make_unique<TMetafile>();
  copy->document_ = document_;
  copy->SetTransparent(Transparent());
  return copy;
}

}  // namespace forms
