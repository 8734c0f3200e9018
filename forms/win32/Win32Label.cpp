// The label peer on Windows: a window of the backend's class that draws its text itself.
#include "forms/win32/Win32Label.h"

#include "forms/components/StdCtrlBackend.h"

namespace forms {
namespace win32 {

// Created without WS_VISIBLE, so the label stays hidden until SetVisible(true).
Win32LabelPeer::Win32LabelPeer(HWND parent) {
  CreateHandle(0, nullptr, WS_CHILD | WS_CLIPSIBLINGS, parent);
}

void Win32LabelPeer::SetBounds(const TRect& bounds) {
  ::MoveWindow(Handle(), bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
}

void Win32LabelPeer::SetVisible(bool visible) {
  ::ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
}

void Win32LabelPeer::Invalidate() { ::InvalidateRect(Handle(), nullptr, TRUE); }

TPoint Win32LabelPeer::ClientToScreen(TPoint point) const {
  POINT screen{point.x, point.y};
  ::ClientToScreen(Handle(), &screen);
  return {screen.x, screen.y};
}

// No copy of the state is kept: Paint asks the window itself, so the repaint must come after
// EnableWindow to pick the right text colour.
void Win32LabelPeer::SetEnabled(bool enabled) {
  ::EnableWindow(Handle(), enabled);
  Invalidate();
}

// A GDI font carries no colour, so the colour is kept apart for Paint. Until the first call,
// measuring and painting both fall back to DEFAULT_GUI_FONT.
void Win32LabelPeer::SetFont(const TFont& font) {
  font_ = CreateControlFont(font);
  textColor_ = font.color;
  Invalidate();
}

void Win32LabelPeer::SetText(const std::string& text) {
  text_ = ToWide(text);
  Invalidate();
}

void Win32LabelPeer::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  Invalidate();
}

void Win32LabelPeer::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Invalidate();
}

// Selects the same font as Paint, so that the measured size fits what is drawn. The wrapping comes
// from the argument, not from wordWrap_.
TTextExtent Win32LabelPeer::MeasureText(int wrapWidth) const {
  const HDC dc = ::GetDC(Handle());
  const HGDIOBJ old = ::SelectObject(dc, font_ ? font_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
  // Zero stands for unwrapped text, as in Paint; a negative width such as -5 becomes 0 too.
  const SIZE size = Win32TextBlock(dc, text_, std::max(wrapWidth, 0)).Size();
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(Handle(), dc);
  // An empty caption still takes a line's height.
  return {size.cx, std::max<int>(size.cy, metrics.tmHeight)};
}

void Win32LabelPeer::Paint() {
  PAINTSTRUCT paint{};
  const HDC dc = ::BeginPaint(Handle(), &paint);
  RECT area{};
  ::GetClientRect(Handle(), &area);
  // The background goes first, since the text is drawn transparently over it.
  FillWithColor(dc, area, ParentBackgroundColor(Handle()));
  const HGDIOBJ old = ::SelectObject(dc, font_ ? font_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(dc, TRANSPARENT);
  const bool enabled = ::IsWindowEnabled(Handle());
  ::SetTextColor(dc, !enabled ? ::GetSysColor(COLOR_GRAYTEXT) : ToColorRef(textColor_));
  // A wrapping label of zero width passes 1, because 0 would turn wrapping off.
  Win32TextBlock(dc, text_, wordWrap_ ? std::max<int>(area.right, 1) : 0)
      .Draw(dc, area, alignment_);
  ::SelectObject(dc, old);
  ::EndPaint(Handle(), &paint);
}

LRESULT Win32LabelPeer::OnMessage(UINT message, WPARAM, LPARAM, bool& handled) {
  return HandleSelfDrawnMessage(message, handled, [this] { Paint(); });
}

}  // namespace win32

// The peer keeps no reference to its TLabel; text, font and layout reach it only through the
// setters.
std::unique_ptr<ILabelPeer> backend::CreateLabelPeer(TLabel&, IControlPeer& parent) {
  return std::make_unique<win32::Win32LabelPeer>(win32::ContainerHandle(parent));
}

}  // namespace forms
