// The image peer on Qt: a child widget that draws its graphic from a cached rendering.
#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "forms/components/Image.h"
#include "forms/components/Peers.h"
#include "forms/graphics/GraphicRendering.h"
#include "forms/qt/QtControlPeer.h"

namespace forms::qt {

class PointerEntry;

class QtImageWidget : public QWidget {
  Q_OBJECT

 public:
  QtImageWidget(TImage& image, QWidget* parent);
  ~QtImageWidget() override;

  void SetGraphic(const TGraphic* graphic);
  void SetStretch(bool stretch);
  void SetPictureScale(double scale);

  // True when the widget paints every one of its pixels opaquely: an opaque raster stretched
  // over it. Its parent then paints nothing beneath it.
  bool CoversItself() const;
  // What the widget shows, rendered at its current size (the cache its paints draw from),
  // waiting for its rendering.
  QImage Rendering();
  // The same if its rendering is done within `most`, else a null image (and the rendering
  // goes on; the widget shows it when it is done).
  QImage RenderingWithin(std::chrono::milliseconds most);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // One rendering of the graphic at one size, into an image.
  struct RenderJob : GraphicRendering {
    using GraphicRendering::GraphicRendering;
    QImage image;
    QSize target;
    bool banded = false;
    bool adopted = false;  // used by the widget's thread only

   protected:
    void Draw(const TGraphic& graphic, const std::atomic<bool>& cancelled) override;
  };

  bool CacheFits() const;
  void StartRendering();
  // Gives the running rendering up and waits for its thread (a metafile stops at its next
  // records, a picture still decoding at its next wait for rows).
  void CancelRendering();
  void Adopt(const std::shared_ptr<RenderJob>& job);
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
  std::shared_ptr<RenderJob> job_;
  std::thread worker_;
};

class QtImagePeer : public QtControlPeer<IImagePeer, QtImageWidget> {
 public:
  QtImagePeer(TImage& image, QWidget& parent);

  void SetGraphic(const TGraphic* graphic) override;
  void SetStretch(bool stretch) override;
  void SetPictureScale(double scale) override;
};

}  // namespace forms::qt
