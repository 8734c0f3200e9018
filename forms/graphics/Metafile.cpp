// TMetafile: a Windows metafile (.wmf, .emf).
#include "forms/graphics/Metafile.h"

#include "forms/graphics/metafile/MetafileDocument.h"
#include "forms/graphics/metafile/MetafilePlayer.h"

namespace forms {
namespace {

// A canvas that draws nothing: the load-time playback only checks the records.
class NullCanvas : public TCanvas {
 public:
  void StretchDraw(const TRect&, const Raster&) override {}
  void FillRect(const TRect&, TColor) override {}
  void SetPen(const TCanvasPen&) override {}
  void SetBrush(const TCanvasBrush&) override {}
  void SetFont(const TCanvasFont&) override {}
  void SetBackground(bool, TColor) override {}
  void SetClipRect(const TRect&) override {}
  void Polyline(std::span<const TPoint>) override {}
  void PolyPolygon(std::span<const TPoint>, std::span<const int>, TFillMode) override {}
  void Rectangle(const TRect&) override {}
  void RoundRect(const TRect&, int, int) override {}
  void Ellipse(const TRect&) override {}
  void Arc(TArcShape, const TRect&, TPoint, TPoint) override {}
  void TextOut(TPoint, std::string_view, THorzTextAlign, TVertTextAlign) override {}
};

}  // namespace

void TMetafile::LoadFromBytes(std::span<const std::uint8_t> data) {
  auto document = metafile::ParseMetafile(data);
  NullCanvas canvas;
  metafile::PlayMetafile(*document, canvas,
                         {0, 0, document->pixelSize.width, document->pixelSize.height});
  document_ = std::move(document);
}

int TMetafile::Width() const { return document_ ? document_->pixelSize.width : 0; }

int TMetafile::Height() const { return document_ ? document_->pixelSize.height : 0; }

void TMetafile::Draw(TCanvas& canvas, const TRect& dest) const {
  if (!document_) return;
  // The same records played without error at load time, whatever the size.
  metafile::PlayMetafile(*document_, canvas, dest);
}

std::unique_ptr<TGraphic> TMetafile::Clone() const {
  auto copy = std::make_unique<TMetafile>();
  copy->document_ = document_;
  copy->SetTransparent(Transparent());
  return copy;
}

}  // namespace forms
