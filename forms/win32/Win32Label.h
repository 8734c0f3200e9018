// The label peer on Windows: a window of the backend's class that draws its text itself, so
// that Japanese wraps within the label's width.
#pragma once

#include "forms/components/Label.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32TextBlock.h"

namespace forms::win32 {

class Win32LabelPeer : public ILabelPeer, public MessageTarget {
 public:
  explicit Win32LabelPeer(HWND parent);

  void SetBounds(const TRect& bounds) override;
  void SetVisible(bool visible) override;
  void SetCursor(TCursor cursor) override { cursor_ = cursor; }
  void Invalidate() override;
  TPoint ClientToScreen(TPoint point) const override;
  void SetEnabled(bool enabled) override;
  void SetFont(const TFont& font) override;

  void SetText(const std::string& text) override;
  void SetWordWrap(bool wordWrap) override;
  // The parent is painted in one colour, so a transparent label shows just that colour.
  void SetTransparent(bool) override {}
  void SetAlignment(TAlignment alignment) override;
  TTextExtent MeasureText(int wrapWidth) const override;

  TCursor Cursor() const override { return cursor_; }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 private:
  void Paint();

  std::wstring text_;
  bool wordWrap_ = false;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  FontHandle font_;
  TColor textColor_ = clWindowText;
  TCursor cursor_ = crDefault;
};

}  // namespace forms::win32
