// Shared helpers of the Qt backend: conversions between the library's types and Qt's.
#pragma once

#include <QtGui/qwindowdefs.h>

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

// The starting cover (backend::ShowStartingCover) and the X connection made before Qt's.
// Before Qt starts: makes sure the X display ($DISPLAY) can be reached, on the connection
// made before Qt's; throws ENoDisplay naming it when it cannot.
void RequireDisplay();
// Once Qt's connection exists: closes the early one unless the starting cover is up.
void ReleaseEarlyConnection();
// Takes the starting cover away: the program's first window is on the screen, or is about
// to be and must not be hidden (a message box).
void EndStartingCover();
// Takes the starting cover away once `window`, just shown, is viewable.
void EndStartingCoverOnceViewable(WId window);

}  // namespace forms::qt
