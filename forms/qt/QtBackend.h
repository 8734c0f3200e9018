// Shared helpers of the Qt backend: conversions between the library's types and Qt's.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string>

#include "forms/Types.h"
#include "forms/components/Peers.h"

class QWidget;
struct xcb_connection_t;

namespace forms::qt {

// Every Qt peer that can hold child controls gives access to its widget.
class QtWidgetPeer {
 public:
  virtual ~QtWidgetPeer() = default;
  virtual QWidget& Widget() = 0;
};

// The widget of a container peer created by this backend.
QWidget& WidgetOf(IControlPeer& peer);

inline QString ToQString(const std::string& text) { return QString::fromUtf8(text); }
inline QRect ToQRect(const TRect& rect) {
  return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}
// A system colour resolved through the style's palette.
QColor ToQColor(TColor color);
// The pointer shape for a cursor; crDefault is handled by the callers (unsetCursor).
Qt::CursorShape ToCursorShape(TCursor cursor);
// The virtual-key code of a Qt key, or 0 when it has none.
Word ToVirtualKey(int qtKey);
// The X connection Qt draws through; null off X11.
xcb_connection_t* XcbConnection();

// An xcb reply or error, which the caller frees with free().
struct XcbFree {
  void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using XcbReply = std::unique_ptr<Reply, XcbFree>;

}  // namespace forms::qt
