// The bevel peer on Windows: a window of the backend's class that draws the bevel's lines
// in the button face's shadow and highlight.
#include "forms/components/Bevel.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/win32/Win32Backend.h"

namespace forms {
namespace win32 {
namespace {

// The shape, style and pointer live in fields, while bounds and visibility go straight to the
// window. SetShape and SetStyle only store and invalidate; the lines are worked out afresh from
// the fields in Paint, which OnMessage reaches through HandleSelfDrawnMessage.
class Win32BevelPeer : public IBevelPeer, public MessageTarget {
 public:
  explicit Win32BevelPeer(HWND parent) {
    // Without WS_VISIBLE the window stays hidden until SetVisible(true).
    CreateHandle(0, nullptr, WS_CHILD | WS_CLIPSIBLINGS, parent);
  }

  void SetBounds(const TRect& bounds) override {
    ::MoveWindow(Handle(), bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
  }
  // SW_SHOWNA shows the window without activating it.
  void SetVisible(bool visible) override { ::ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE); }
  void SetCursor(TCursor cursor) override { cursor_ = cursor; }
  void Invalidate() override { ::InvalidateRect(Handle(), nullptr, TRUE); }
  TPoint ClientToScreen(TPoint point) const override {
    POINT screen{point.x, point.y};
    ::ClientToScreen(Handle(), &screen);
    return {screen.x, screen.y};
  }
  void SetShape(TBevelShape shape) override {
    shape_ = shape;
    Invalidate();
  }
  void SetStyle(TBevelStyle style) override {
    style_ = style;
    Invalidate();
  }
  TCursor Cursor() const override { return cursor_; }

  LRESULT OnMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
    return HandleSelfDrawnMessage(message, handled, [this] { Paint(); });
  }

 private:
  void Paint() {
    PAINTSTRUCT paint{};
    // BeginPaint also validates the update region; without it and the matching EndPaint, Windows
    // would keep sending WM_PAINT.
    const HDC dc = ::BeginPaint(Handle(), &paint);
    RECT area{};
    ::GetClientRect(Handle(), &area);
    // WM_ERASEBKGND is answered without drawing, so lines of an earlier shape would remain if this
    // fill did not come first.
    FillWithColor(dc, area, ParentBackgroundColor(Handle()));
    // A client rectangle starts at 0, 0, so right and bottom are the width and height: a 200 by 50
    // window passes 200 and 50.
    for (const TBevelLine& line : BevelLines(shape_, style_, area.right, area.bottom)) {
      const RECT rect = ToRect(line.rect);
      ::FillRect(dc, &rect,
                 ::GetSysColorBrush(line.edge == TBevelEdge::Shadow ? COLOR_BTNSHADOW
                                                                    : COLOR_BTNHIGHLIGHT));
    }
    ::EndPaint(Handle(), &paint);
  }

  TBevelShape shape_ = TBevelShape::bsBox;
  TBevelStyle style_ = TBevelStyle::bsLowered;
  TCursor cursor_ = crDefault;
};

}  // namespace
}  // namespace win32

std::unique_ptr<IBevelPeer> backend::CreateBevelPeer(TBevel&, IControlPeer& parent) {
  return std::make_unique<win32::Win32BevelPeer>(win32::ContainerHandle(parent));
}

}  // namespace forms
