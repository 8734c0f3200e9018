#include "forms/qt/QtFirstFrame.h"

#include <xcb/xcb.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "forms/qt/QtBackend.h"
#include "forms/qt/QtHeadStart.h"
#include "forms/qt/QtImage.h"
#include "forms/qt/QtSharedImage.h"

namespace forms::qt {
namespace {

// How long the first frame waits for a picture's rendering: longer than an ordinary picture
// takes to decode and draw (a 24-megapixel progressive JPEG, about half a second on two cores),
// so it shows from the first frame with nothing before it; a slower one never holds the window
// back longer, and comes after it over the window's colour.
constexpr std::chrono::milliseconds kFirstFrameWait{1000};

// The depth of the window's drawable, 0 when it cannot be asked.
std::uint8_t DepthOf(xcb_connection_t* connection, xcb_window_t window) {
  const XcbReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  return geometry ? geometry->depth : 0;
}

std::vector<QWidget*> VisibleChildren(const QWidget& window) {
  std::vector<QWidget*> visible;
  for (QObject* child : window.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && !widget->isWindow() && !widget->isHidden()) visible.push_back(widget);
  }
  return visible;
}

// The window's first frame when an opaque picture covers all of it (the cover showing a
// picture): the picture's own rendering, which its first paint then reuses.
QtImageWidget* CoveringImage(const QWidget& window, const std::vector<QWidget*>& visible) {
  if (visible.size() != 1) return nullptr;
  auto* image = qobject_cast<QtImageWidget*>(visible.front());
  if (!image || !image->CoversItself() || image->geometry() != window.rect()) return nullptr;
  return image;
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

// Takes the background away at the window's first exposure: the server has drawn the first
// frame by then, and the toolkit paints from here on.
class ForgetAtFirstExpose : public QObject {
 public:
  explicit ForgetAtFirstExpose(QWindow& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Expose && window_.isExposed()) {
      window_.removeEventFilter(this);
      ForgetFirstFrame(window_.winId());
      EndStartingCover();
      deleteLater();
    }
    return false;
  }

 private:
  QWindow& window_;
};

}  // namespace

void ForgetFirstFrame(WId window) {
  xcb_connection_t* connection = XcbConnection();
  if (!connection || !window) return;
  const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
  xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window), XCB_CW_BACK_PIXMAP,
                               &none);
  xcb_flush(connection);
}

void ShowFirstFrameOnMap(QWidget& window) {
  xcb_connection_t* connection = XcbConnection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  EndStartingCoverOnceViewable(window.winId());
  const std::uint8_t depth = DepthOf(connection, id);
  if (depth != 24 && depth != 32) return;  // pixels are 0x00RRGGBB only in true colour
  const auto visible = VisibleChildren(window);
  // Showing a window with visible children announces each child to Qt's accessibility
  // bridge before the window maps, and the bridge's first use connects it to the session
  // bus, which may start a process (the bus's autolaunch). Done here, before the rendering,
  // it overlaps a picture's decoding instead of delaying the map after it.
  if (!visible.empty()) QAccessible::isActive();
  // A picture whose rendering is done in time is part of the first frame; a slower one comes
  // after it, over the window's colour.
  bool picturesReady = true;
  for (QWidget* child : visible) {
    if (auto* image = qobject_cast<QtImageWidget*>(child)) {
      picturesReady = !image->RenderingWithin(kFirstFrameWait).isNull() && picturesReady;
    }
  }
  QtImageWidget* image = CoveringImage(window, visible);
  if (visible.empty() || (image && !picturesReady)) {
    // A plain colour costs the server nothing to draw: no pixmap needed.
    const std::uint32_t pixel = window.palette().color(window.backgroundRole()).rgb() & 0xFFFFFF;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
  } else {
    QImage frame = image ? image->Rendering() : window.grab().toImage();
    // 32-bit pixels in memory order B, G, R, X: the top byte means nothing to the server.
    if (frame.format() != QImage::Format_RGB32 && frame.format() != QImage::Format_ARGB32 &&
        frame.format() != QImage::Format_ARGB32_Premultiplied) {
      frame = frame.convertToFormat(QImage::Format_RGB32);
    }
    if (frame.isNull() || frame.width() > 0x7FFF || frame.height() > 0x7FFF) return;
    // A picture's rendering in shared memory becomes the pixmap as it is; anything else is
    // sent over the connection.
    xcb_pixmap_t pixmap = image ? SharedPixmap(connection, id, depth, frame) : 0;
    if (!pixmap) pixmap = Upload(connection, id, depth, frame);
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_free_pixmap(connection, pixmap);  // the window keeps it while it is its background
  }
  xcb_flush(connection);
  new ForgetAtFirstExpose(*window.windowHandle());  // owned by the window
}

}  // namespace forms::qt
