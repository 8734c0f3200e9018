// TCanvas on a QPainter.
#include "forms/qt/QtCanvas.h"

#include <QImage>

#include "forms/qt/QtBackend.h"

namespace forms::qt {

void QtCanvas::StretchDraw(const TRect& dest, const Raster& raster) {
  if (raster.Empty()) return;
  // The raster's pixels are 0xAARRGGBB words: Qt's 32-bit formats take them as they are.
  const QImage image(reinterpret_cast<const uchar*>(raster.pixels.data()), raster.width,
                     raster.height, raster.width * 4,
                     raster.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // Shrinking averages pixels, so photos stay smooth; enlarging repeats them, so a small
  // picture keeps crisp, true colours (as the system's stretching does).
  const QRectF target = painter_.transform().mapRect(QRectF(ToQRect(dest)));
  const bool shrinking = target.width() < raster.width || target.height() < raster.height;
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, shrinking);
  painter_.drawImage(ToQRect(dest), image);
}

void QtCanvas::FillRect(const TRect& rect, TColor color) {
  painter_.fillRect(ToQRect(rect), ToQColor(color));
}

}  // namespace forms::qt
