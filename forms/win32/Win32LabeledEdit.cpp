// The labeled edit peer on Windows: an edit control and, beside it in the same parent, a
// static control for its label.
#include "forms/components/LabeledEdit.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32ControlPeer.h"

namespace forms {
namespace win32 {
namespace {

// Drives an edit control and a static label that share one parent. Visibility, enabling and font
// go through the base to the edit and are then repeated for the label, while SetText reaches the
// edit alone. A change typed by the user comes back as a reflected EN_CHANGE, which hands the
// edit's current text to the component. The label's text, bounds and alignment are stored, so that
// a new font can place it again.
DWORD StaticAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify:
      return SS_RIGHT;
    case TAlignment::taCenter:
      return SS_CENTER;
    default:
      return SS_LEFT;
  }
}

class Win32LabeledEditPeer : public Win32ControlPeer<ILabeledEditPeer> {
 public:
  // The label is created without WS_VISIBLE, so it stays hidden until SetVisible(true).
  // SS_NOPREFIX shows an "&" in its text as it is.
  Win32LabeledEditPeer(TLabeledEdit& edit, HWND parent)
      : Win32ControlPeer(WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, parent),
        edit_(edit),
        label_(WC_STATICW, WS_CHILD | WS_CLIPSIBLINGS | SS_NOPREFIX, 0, parent) {}

  // The label is a sibling of the edit, not its child, so Windows does not hide it together with
  // the edit.
  void SetVisible(bool visible) override {
    Win32ControlPeer::SetVisible(visible);
    ::ShowWindow(label_.Handle(), visible ? SW_SHOWNA : SW_HIDE);
  }

  void SetEnabled(bool enabled) override {
    Win32ControlPeer::SetEnabled(enabled);
    ::EnableWindow(label_.Handle(), enabled);
  }

  void SetFont(const TFont& font) override {
    Win32ControlPeer::SetFont(font);
    label_.SetFont(font);
    // Must follow label_.SetFont: the text is measured in the label's current font.
    PlaceLabel();
  }

  void SetText(const std::string& text) override {
    // The edit sends EN_CHANGE before SetWindowTextW returns; the mute keeps OnReflected from
    // passing it on as typing.
    const NotificationMute mute;
    ::SetWindowTextW(Handle(), ToWide(text).c_str());
  }

  void SetLabel(const std::string& text, const TRect& bounds, TAlignment alignment) override {
    labelText_ = ToWide(text);
    ::SetWindowTextW(label_.Handle(), labelText_.c_str());
    // The old alignment bits are cleared first: SS_CENTER (1) combined with SS_RIGHT (2) would
    // give 3, which is SS_ICON.
    const LONG_PTR style = ::GetWindowLongPtrW(label_.Handle(), GWL_STYLE);
    ::SetWindowLongPtrW(label_.Handle(), GWL_STYLE,
                        (style & ~(SS_LEFT | SS_RIGHT | SS_CENTER)) | StaticAlignment(alignment));
    labelBounds_ = bounds;
    labelAlignment_ = alignment;
    PlaceLabel();
  }

  LRESULT OnReflected(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
      handled = true;
      if (!NotificationsMuted()) edit_.HandleTextEdited(CurrentText());
      return 0;
    }
    return Win32ControlPeer::OnReflected(message, wParam, lParam, handled);
  }

 private:
  std::string CurrentText() const {
    // One more than the length, for the terminator; the resize then cuts the string to the
    // characters actually copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(Handle())) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size()))));
    return FromWide(text);
  }

  // The layout's label size comes from another font: the text keeps its side towards the
  // edit and its vertical centre, and the label grows where the text needs more room.
  void PlaceLabel() {
    const HDC dc = ::GetDC(label_.Handle());
    const HGDIOBJ old =
        ::SelectObject(dc, label_.Font() ? label_.Font() : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE text{};
    ::GetTextExtentPoint32W(dc, labelText_.c_str(), static_cast<int>(labelText_.size()), &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(label_.Handle(), dc);
    // Grows a copy: labelBounds_ keeps the layout's values, so growth for one font does not add to
    // the next.
    TRect area = labelBounds_;
    if (text.cx > area.Width()) {
      // For left 10, right 50 and a text 52 wide, extra is 12: the label spans 10 to 62, or -2 to
      // 50 when right-justified.
      const int extra = text.cx - area.Width();
      area.right += extra;
      if (labelAlignment_ == TAlignment::taRightJustify) {
        area.left -= extra;
        area.right -= extra;
      }
    }
    if (text.cy > area.Height()) {
      const int extra = text.cy - area.Height();
      area.top -= extra / 2;
      area.bottom = area.top + text.cy;
    }
    ::MoveWindow(label_.Handle(), area.left, area.top, area.Width(), area.Height(), TRUE);
  }

  TLabeledEdit& edit_;
  ChildWindow label_;
  std::wstring labelText_;
  TRect labelBounds_;
  TAlignment labelAlignment_ = TAlignment::taLeftJustify;
};

}  // namespace
}  // namespace win32

std::unique_ptr<ILabeledEditPeer> backend::CreateLabeledEditPeer(TLabeledEdit& edit,
                                                                 IControlPeer& parent) {
  return std::make_unique<win32::Win32LabeledEditPeer>(edit, win32::ContainerHandle(parent));
}

}  // namespace forms
