// The image peer on Qt: a child widget that draws its graphic from a cached rendering.
#include "forms/qt/QtImage.h"

#include <QContextMenuEvent>
#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <thread>

#include "forms/LargeBuffers.h"
#include "forms/components/Backend.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtCanvas.h"
#include "forms/qt/QtForm.h"
#include "forms/qt/QtPointerEntry.h"
#include "forms/qt/QtSharedImage.h"

namespace forms {
namespace qt {
namespace {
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

// Draws an opaque picture's pixels, which may still be decoding, stretched over `target` into
// `band`, which holds the target's rows from `top` on: the whole picture, clipped to those rows
// and shifted by a whole number of rows, so every pixel is sampled exactly as in one drawing of
// the whole target, and only the source rows SourceRowsFor counts are read.
void DrawRows(const Raster& pixels, QImage& band, int top, QSize target) {
  QPainter painter(&band);
  painter.translate(0, -top);
  QtCanvas canvas(painter);
  canvas.StretchDraw({0, 0, target.width(), target.height()}, pixels);
}

// How many rows from the top of a picture `sourceHeight` rows high the target's rows above
// `bottom` sample when it is stretched to `targetHeight` rows: a smooth shrink reads the two
// rows around each row's sampling point, and one more row is kept for rounding.
int SourceRowsFor(int bottom, int sourceHeight, int targetHeight) {
  const std::int64_t reached =
      (std::int64_t{bottom} * sourceHeight + targetHeight - 1) / targetHeight;
  return static_cast<int>(std::min<std::int64_t>(reached + 2, sourceHeight));
}

// The rows [top, bottom) of `image`, sharing its pixels.
QImage Rows(QImage& image, int top, int bottom) {
  return QImage(image.bits() + image.bytesPerLine() * top, image.width(), bottom - top,
                image.bytesPerLine(), image.format());
}

// The target's rows from `top` on in two bands drawn at once, the lower one on a helper
// thread: stretching a photo over a whole screen is the longest step after its decoding.
void DrawInTwoBands(const Raster& pixels, QImage& image, int top, QSize target) {
  const int split = top + (image.height() - top) / 2;
  QImage upper = Rows(image, top, split);
  QImage lower = Rows(image, split, image.height());
  std::exception_ptr lowerFailure;
  std::thread helper([&] {
    try {
      DrawRows(pixels, lower, split, target);
    } catch (...) {
      lowerFailure = std::current_exception();
    }
  });
  try {
    DrawRows(pixels, upper, top, target);
  } catch (...) {
    helper.join();
    throw;
  }
  helper.join();
  if (lowerFailure) std::rethrow_exception(lowerFailure);
}

// How long a drawing waits for a picture's rows before it asks again whether it is still
// wanted.
constexpr std::chrono::milliseconds kRowWait{20};

// Waits until the picture's first `rows` rows are final; false when the drawing was given up
// meanwhile.
bool WaitForRows(const TGraphic& graphic, int rows, const std::atomic<bool>& cancelled) {
  const int wanted = std::min(rows, graphic.PixelsSoFar()->height);
  while (graphic.WaitForRowsAtMost(wanted, kRowWait) < wanted) {
    if (cancelled.load(std::memory_order_relaxed)) return false;
  }
  return true;
}

// An opaque picture that may still be decoding on its helper thread: drawn band by band from
// the top as its rows become final, so the drawing ends just after the decoding; what is left
// once the decoding has ended is drawn in two bands at once.
void DrawAsDecoded(const TGraphic& graphic, QImage& image, QSize target,
                   const std::atomic<bool>& cancelled) {
  constexpr int kBands = 16;
  const Raster& pixels = *graphic.PixelsSoFar();
  int top = 0;
  for (int band = 1; band <= kBands && graphic.WaitForRows(0) < pixels.height; ++band) {
    const int bottom = image.height() * band / kBands;
    if (!WaitForRows(graphic, SourceRowsFor(bottom, pixels.height, target.height()), cancelled)) {
      return;
    }
    QImage rows = Rows(image, top, bottom);
    DrawRows(pixels, rows, top, target);
    top = bottom;
  }
  if (top < image.height() && WaitForRows(graphic, pixels.height, cancelled)) {
    DrawInTwoBands(pixels, image, top, target);
  }
}

// Large enough that the helper thread pays off: about a megapixel.
constexpr qsizetype kBandedPixels = qsizetype{1} << 20;
}  // namespace

QtImageWidget::QtImageWidget(TImage& image, QWidget* parent)
    : QWidget(parent), image_(image), entry_(new PointerEntry(*this)) {
  // Where the graphic leaves pixels uncovered (an empty picture, transparent icon areas),
  // the window's colour shows through.
  setAttribute(Qt::WA_TranslucentBackground, false);
}

void QtImageWidget::SetGraphic(const TGraphic* graphic) {
  CancelRendering();
  graphic_ = graphic;
  cacheValid_ = false;
  UpdateOpacity();
  update();
}

void QtImageWidget::SetStretch(bool stretch) {
  CancelRendering();
  stretch_ = stretch;
  cacheValid_ = false;
  UpdateOpacity();
  update();
}

void QtImageWidget::SetPictureScale(double scale) {
  pictureScale_ = scale;
  cacheValid_ = false;
  update();
}

QSize QtImageWidget::TargetSize() const {
  if (stretch_) return size();
  return QSize(static_cast<int>(std::lround(graphic_->Width() * pictureScale_)),
               static_cast<int>(std::lround(graphic_->Height() * pictureScale_)));
}

bool QtImageWidget::CoversItself() const { return TImage::CoversItself(graphic_, stretch_); }

// An opaque widget spares its window the painting of the background beneath it; until its
// rendering is done it paints nothing, and the window's colour shows.
void QtImageWidget::UpdateOpacity() {
  setAttribute(Qt::WA_OpaquePaintEvent, CoversItself() && cacheValid_);
}

QtImageWidget::~QtImageWidget() { CancelRendering(); }

QImage QtImageWidget::Rendering() {
  if (!graphic_ || graphic_->Empty()) return {};
  if (!CacheFits()) StartRendering();
  job_->WaitUntilDone(std::nullopt);
  Adopt(job_);
  return cache_;
}

QImage QtImageWidget::RenderingWithin(std::chrono::milliseconds most) {
  if (!graphic_ || graphic_->Empty()) return {};
  if (!CacheFits()) StartRendering();
  if (job_->WaitUntilDone(most)) Adopt(job_);
  return CacheFits() ? cache_ : QImage();
}

bool QtImageWidget::CacheFits() const {
  return cacheValid_ && cache_.deviceIndependentSize().toSize() == TargetSize();
}

// A rendering made on a helper thread: the window goes on answering (a close, the window
// manager) while a picture is decoded or drawn, however long that takes.
void QtImageWidget::StartRendering() {
  CancelRendering();
  const qreal ratio = devicePixelRatioF();
  auto job = std::make_shared<RenderJob>(*graphic_);
  job->target = TargetSize();
  const bool covers = CoversItself();
  // A picture covering its window may become the window's first frame: its rendering goes
  // where the X server can read it in place.
  job->image = covers ? SharedImage(job->target * ratio, QImage::Format_RGB32) : QImage();
  if (job->image.isNull()) {
    job->image = LargeImage(job->target * ratio,
                            covers ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  }
  job->image.setDevicePixelRatio(ratio);
  if (!covers) job->image.fill(Qt::transparent);
  // Only an opaque raster picture is drawn in bands: drawing only reads its pixels (a
  // transparent one makes its keyed copy on first use).
  job->banded = ratio == 1.0 && covers &&
                qsizetype{job->image.width()} * job->image.height() >= kBandedPixels &&
                std::thread::hardware_concurrency() > 1;
  job_ = job;
  worker_ = std::thread([this, job] {
    job->Run();
    // Posted while the widget exists: its destructor waits for this thread first.
    QMetaObject::invokeMethod(
        this, [this, job] { Adopt(job); }, Qt::QueuedConnection);
  });
}

void QtImageWidget::RenderJob::Draw(const TGraphic& graphic, const std::atomic<bool>& cancelled) {
  if (image.isNull()) return;
  if (banded) {
    DrawAsDecoded(graphic, image, target, cancelled);
    return;
  }
  QPainter painter(&image);
  CancellableCanvas<QtCanvas> canvas(cancelled, painter);
  graphic.Draw(canvas, {0, 0, target.width(), target.height()});
}

void QtImageWidget::CancelRendering() {
  if (job_) job_->Cancel();
  if (worker_.joinable()) worker_.join();
  job_.reset();
}

void QtImageWidget::Adopt(const std::shared_ptr<RenderJob>& job) {
  if (job != job_ || !job->Done() || job->adopted) return;
  job->adopted = true;
  if (worker_.joinable()) worker_.join();  // done: it only posts its note now
  if (!job->Succeeded()) return;
  cache_ = job->image;
  cacheValid_ = true;
  UpdateOpacity();
  update();
}

void QtImageWidget::paintEvent(QPaintEvent*) {
  if (!graphic_ || graphic_->Empty()) return;
  if (!CacheFits()) {
    // Drawn when its rendering is done; meanwhile the window's colour shows.
    if (!job_ || job_->target != TargetSize()) StartRendering();
    return;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, cache_);
}

void QtImageWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (entry_->IsNew()) image_.HandleMouseEnter();
}

void QtImageWidget::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  const QPoint at = event->globalPos();
  image_.HandleContextPopup({at.x(), at.y()}, event->reason() == QContextMenuEvent::Keyboard);
}

QtImagePeer::QtImagePeer(TImage& image, QWidget& parent)
    : QtControlPeer(image, new QtImageWidget(image, &parent)) {}

void QtImagePeer::SetGraphic(const TGraphic* graphic) {
  if (widget_) widget_->SetGraphic(graphic);
}

void QtImagePeer::SetStretch(bool stretch) {
  if (widget_) widget_->SetStretch(stretch);
}

void QtImagePeer::SetPictureScale(double scale) {
  if (widget_) widget_->SetPictureScale(scale);
}

}  // namespace qt

std::unique_ptr<IImagePeer> backend::CreateImagePeer(TImage& image, IControlPeer& parent) {
  return std::make_unique<qt::QtImagePeer>(image, qt::WidgetOf(parent));
}

}  // namespace forms
