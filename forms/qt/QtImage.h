// The image peer on Qt: a child widget that draws its graphic from a cached rendering.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "forms/components/Image.h"
#include "forms/components/Peers.h"

namespace forms::qt {

class PointerEntry;

class QtImageWidget : public QWidget {
  Q_OBJECT

 public:
  QtImageWidget(TImage& image, QWidget* parent);

  void SetGraphic(const TGraphic* graphic);
  void SetStretch(bool stretch);
  void SetPictureScale(double scale);

  // How often the graphic was rendered into the cache: drawing again after an expose must
  // not render (decode or scale) again.
  static long RenderCount();

  // True when the widget paints every one of its pixels opaquely: an opaque raster stretched
  // over it. Its parent then paints nothing beneath it.
  bool CoversItself() const;
  // What the widget shows, rendered at its current size (the cache its paints draw from).
  QImage Rendering();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void EnsureCache();
  void RenderCache();
  void UpdateOpacity();
  // The size the graphic is drawn at: the widget's when stretched, else its own, scaled.
  QSize TargetSize() const;

  TImage& image_;
  PointerEntry* entry_;  // owned by the widget
  const TGraphic* graphic_ = nullptr;
  bool stretch_ = false;
  double pictureScale_ = 1.0;
  QImage cache_;
  bool cacheValid_ = false;
};

class QtImagePeer : public IImagePeer {
 public:
  QtImagePeer(TImage& image, QWidget& parent);
  ~QtImagePeer() override;

  void SetBounds(const TRect& bounds) override;
  void SetVisible(bool visible) override;
  void SetCursor(TCursor cursor) override;
  void Invalidate() override;
  TPoint ClientToScreen(TPoint point) const override;
  void SetGraphic(const TGraphic* graphic) override;
  void SetStretch(bool stretch) override;
  void SetPictureScale(double scale) override;

 private:
  // The parent window deletes its children when it goes first.
  QPointer<QtImageWidget> widget_;
};

}  // namespace forms::qt
