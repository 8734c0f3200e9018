// The image peer on Qt: a child widget that draws its graphic from a cached rendering.
#include "forms/qt/QtImage.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <exception>
#include <new>
#include <thread>

#include "forms/LargeBuffers.h"
#include "forms/components/Backend.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtCanvas.h"
#include "forms/qt/QtForm.h"
#include "forms/qt/QtSharedImage.h"

namespace forms {
namespace qt {
namespace {
long renderCount = 0;

// An image whose pixels live in a large buffer: the cache of a picture over a whole screen is
// written at once, and thousands of small page faults would cost more than the drawing.
QImage LargeImage(QSize size, QImage::Format format) {
  const qsizetype stride = static_cast<qsizetype>(size.width()) * 4;
  const std::size_t bytes =
      static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
  if (bytes < kLargeBufferBytes) return QImage(size, format);
  void* data = nullptr;
  try {
    data = AllocateLargeBuffer(bytes);
  } catch (const std::bad_alloc&) {
    return {};  // a null image, as QImage gives when it cannot allocate
  }
  return QImage(
      static_cast<uchar*>(data), size.width(), size.height(), stride, format,
      [](void* pixels) { FreeLargeBuffer(pixels); }, data);
}

// Draws `graphic` stretched over `target` into `band`, which holds the target's rows from
// `top` on: the whole graphic, clipped to those rows and shifted by a whole number of rows,
// so every pixel is sampled exactly as in one drawing of the whole target.
void DrawRows(const TGraphic& graphic, QImage& band, int top, QSize target) {
  QPainter painter(&band);
  painter.translate(0, -top);
  QtCanvas canvas(painter);
  graphic.Draw(canvas, {0, 0, target.width(), target.height()});
}

// The target in two bands drawn at once, the lower one on a helper thread: stretching a photo
// over a whole screen is the longest step between its decoding and its first frame.
void DrawInTwoBands(const TGraphic& graphic, QImage& image, QSize target) {
  const int split = image.height() / 2;
  const qsizetype stride = image.bytesPerLine();
  QImage upper(image.bits(), image.width(), split, stride, image.format());
  QImage lower(image.bits() + stride * split, image.width(), image.height() - split, stride,
               image.format());
  std::exception_ptr lowerFailure;
  std::thread helper([&] {
    try {
      DrawRows(graphic, lower, split, target);
    } catch (...) {
      lowerFailure = std::current_exception();
    }
  });
  try {
    DrawRows(graphic, upper, 0, target);
  } catch (...) {
    helper.join();
    throw;
  }
  helper.join();
  if (lowerFailure) std::rethrow_exception(lowerFailure);
}

// Large enough that the helper thread pays off: about a megapixel.
constexpr qsizetype kBandedPixels = qsizetype{1} << 20;
}  // namespace

QtImageWidget::QtImageWidget(TImage& image, QWidget* parent) : QWidget(parent), image_(image) {
  // Where the graphic leaves pixels uncovered (an empty picture, transparent icon areas),
  // the window's colour shows through.
  setAttribute(Qt::WA_TranslucentBackground, false);
}

long QtImageWidget::RenderCount() { return renderCount; }

void QtImageWidget::SetGraphic(const TGraphic* graphic) {
  graphic_ = graphic;
  cacheValid_ = false;
  UpdateOpacity();
  update();
}

void QtImageWidget::SetStretch(bool stretch) {
  stretch_ = stretch;
  cacheValid_ = false;
  UpdateOpacity();
  update();
}

bool QtImageWidget::CoversItself() const {
  if (!stretch_ || !graphic_ || graphic_->Empty() || graphic_->Transparent()) return false;
  const Raster* pixels = graphic_->PixelData();
  return pixels && !pixels->hasAlpha;
}

// An opaque widget spares its window the painting of the background beneath it.
void QtImageWidget::UpdateOpacity() { setAttribute(Qt::WA_OpaquePaintEvent, CoversItself()); }

QImage QtImageWidget::Rendering() {
  if (!graphic_ || graphic_->Empty()) return {};
  EnsureCache();
  return cache_;
}

void QtImageWidget::EnsureCache() {
  const QSize wanted = stretch_ ? size() : QSize(graphic_->Width(), graphic_->Height());
  if (!cacheValid_ || cache_.deviceIndependentSize().toSize() != wanted) RenderCache();
}

void QtImageWidget::RenderCache() {
  ++renderCount;
  const qreal ratio = devicePixelRatioF();
  const QSize target = stretch_ ? size() : QSize(graphic_->Width(), graphic_->Height());
  // A picture covering its window may become the window's first frame: its rendering goes
  // where the X server can read it in place.
  QImage image = CoversItself() ? SharedImage(target * ratio, QImage::Format_RGB32) : QImage();
  if (image.isNull()) {
    image = LargeImage(target * ratio, CoversItself() ? QImage::Format_RGB32
                                                      : QImage::Format_ARGB32_Premultiplied);
  }
  image.setDevicePixelRatio(ratio);
  if (!CoversItself()) image.fill(Qt::transparent);
  // Only an opaque raster picture is drawn in bands: drawing only reads its pixels (a
  // transparent one makes its keyed copy on first use).
  const bool banded = ratio == 1.0 && CoversItself() &&
                      qsizetype{image.width()} * image.height() >= kBandedPixels &&
                      std::thread::hardware_concurrency() > 1;
  if (banded) {
    DrawInTwoBands(*graphic_, image, target);
  } else {
    DrawRows(*graphic_, image, 0, target);
  }
  cache_ = std::move(image);
  cacheValid_ = true;
}

void QtImageWidget::paintEvent(QPaintEvent*) {
  if (!graphic_ || graphic_->Empty()) return;
  EnsureCache();
  QPainter painter(this);
  painter.drawImage(0, 0, cache_);
}

void QtImageWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  image_.HandleMouseEnter();
}

void QtImageWidget::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  const QPoint at = event->globalPos();
  image_.HandleContextPopup({at.x(), at.y()}, event->reason() == QContextMenuEvent::Keyboard);
}

QtImagePeer::QtImagePeer(TImage& image, QWidget& parent)
    : widget_(new QtImageWidget(image, &parent)) {}  // owned by its parent widget

QtImagePeer::~QtImagePeer() { delete widget_.data(); }

void QtImagePeer::SetBounds(const TRect& bounds) {
  if (widget_) widget_->setGeometry(ToQRect(bounds));
}

void QtImagePeer::SetVisible(bool visible) {
  if (widget_) widget_->setVisible(visible);
}

void QtImagePeer::SetCursor(TCursor cursor) {
  if (!widget_) return;
  if (cursor == crDefault) {
    widget_->unsetCursor();  // the window's pointer shows over the picture too
  } else {
    widget_->setCursor(ToCursorShape(cursor));
  }
}

void QtImagePeer::Invalidate() {
  if (widget_) widget_->update();
}

TPoint QtImagePeer::ClientToScreen(TPoint point) const {
  if (!widget_) return point;
  const QPoint screen = widget_->mapToGlobal(QPoint(point.x, point.y));
  return {screen.x(), screen.y()};
}

void QtImagePeer::SetGraphic(const TGraphic* graphic) {
  if (widget_) widget_->SetGraphic(graphic);
}

void QtImagePeer::SetStretch(bool stretch) {
  if (widget_) widget_->SetStretch(stretch);
}

}  // namespace qt

std::unique_ptr<IImagePeer> backend::CreateImagePeer(TImage& image, IControlPeer& parent) {
  return std::make_unique<qt::QtImagePeer>(image, qt::WidgetOf(parent));
}

}  // namespace forms
