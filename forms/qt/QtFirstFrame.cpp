#include "forms/qt/QtFirstFrame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace forms::qt {
namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The depth of the window's drawable, 0 when it cannot be asked.
std::uint8_t DepthOf(xcb_connection_t* connection, xcb_window_t window) {
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
      &std::free);
  return geometry ? geometry->depth : 0;
}

// True when the widget shows nothing but its own background: no visible child.
bool IsPlain(const QWidget& window) {
  for (const QObject* child : window.children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && !widget->isWindow() && !widget->isHidden()) return false;
  }
  return true;
}

// Uploads `image` (32 bits per pixel, BGRX in memory) to a new pixmap of `depth` in strips
// that fit the server's request size.
xcb_pixmap_t Upload(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth,
                    const QImage& image) {
  const xcb_pixmap_t pixmap = xcb_generate_id(connection);
  xcb_create_pixmap(connection, depth, pixmap, window, static_cast<std::uint16_t>(image.width()),
                    static_cast<std::uint16_t>(image.height()));
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  xcb_create_gc(connection, gc, pixmap, 0, nullptr);
  const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
  const std::size_t maxBytes = xcb_get_maximum_request_length(connection) * 4u - 64u;
  const int rowsPerStrip = std::max<int>(1, static_cast<int>(maxBytes / stride));
  for (int top = 0; top < image.height(); top += rowsPerStrip) {
    const int rows = std::min(rowsPerStrip, image.height() - top);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                  static_cast<std::uint16_t>(image.width()), static_cast<std::uint16_t>(rows), 0,
                  static_cast<std::int16_t>(top), 0, depth,
                  static_cast<std::uint32_t>(stride * static_cast<std::size_t>(rows)),
                  image.constScanLine(top));
  }
  xcb_free_gc(connection, gc);
  return pixmap;
}

}  // namespace

void ShowFirstFrameOnMap(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const std::uint8_t depth = DepthOf(connection, id);
  if (depth != 24 && depth != 32) return;  // pixels are 0x00RRGGBB only in true colour
  if (IsPlain(window)) {
    // A plain colour costs the server nothing to draw: no pixmap needed.
    const std::uint32_t pixel = window.palette().color(window.backgroundRole()).rgb() & 0xFFFFFF;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
  } else {
    const QImage frame = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (frame.isNull() || frame.width() > 0x7FFF || frame.height() > 0x7FFF) return;
    const xcb_pixmap_t pixmap = Upload(connection, id, depth, frame);
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_free_pixmap(connection, pixmap);  // the window keeps it while it is its background
  }
  xcb_flush(connection);
}

void ForgetFirstFrame(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection || !window.internalWinId()) return;
  const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
  xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window.internalWinId()),
                               XCB_CW_BACK_PIXMAP, &none);
  xcb_flush(connection);
}

}  // namespace forms::qt
