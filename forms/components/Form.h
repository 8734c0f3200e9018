// TForm: a top-level window with its controls, its layout and its handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/components/Font.h"
#include "forms/components/Layout.h"
#include "forms/components/WinControl.h"

namespace forms {

class TForm : public TWinControl {
 public:
  // The pixel density a layout that names none is made at.
  static constexpr int kDesignPixelsPerInch = 96;

  TForm();
  ~TForm() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }

  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);

  TColor Color() const { return color_; }
  void SetColor(TColor color);

  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool keyPreview) { keyPreview_ = keyPreview; }

  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }

  // The control that has the focus in this form, or that gets it when the form is shown
  // (by default the first one in Tab-key order that can take it).
  TControl* ActiveControl() const;
  void SetActiveControl(TControl* control);

  // The client area equals the window for every border style: on X11 the window
  // manager's frame lies outside the client area.
  void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }

  // Shows the form without blocking the others (a second call only brings it forward);
  // a form positioned poScreenCenter is centred on the primary screen when first shown.
  void Show();
  void Hide() { SetVisible(false); }
  // Asks the close-query handler; if it allows, hides the form, and ends the program when
  // this is the main form.
  void Close();
  // Runs the close-query handler (for the main form: the work a close brings, such as a
  // save) and tells whether the form may close. A request that comes while the handler runs
  // (from a message box it shows) gets false without running it a second time.
  bool CloseQuery();
  bool QueryingClose() const { return queryingClose_; }
  void BringToFront();
  // Paints the form now.
  void Repaint();

  // The pixel density the form's pixels are meant for: the layout's, until the form is
  // scaled to its screen's.
  int PixelsPerInch() const { return pixelsPerInch_; }
  // Scales the form and every component on it to a screen of `pixelsPerInch` (the screen
  // it is created on, or one it moves to); the form keeps its place.
  void ScaleForPPI(int pixelsPerInch);
  // The form's own part of the scaling: its client size and font.
  void ChangeScale(int multiplier, int divisor) override;

  TNotifyEvent OnCreate;
  TCloseQueryEvent OnCloseQuery;
  TKeyEvent OnKeyDown;

  // From the application, once the form is constructed.
  void DoCreate();
  // From the backend: a key went down anywhere in the form. Returns true when a handler
  // consumed it (set the key to 0).
  bool HandleKeyDown(Word key, TShiftState shift);
  // From the backend, for a key no handler consumed: Enter clicks the focused button, else
  // the Default one; Esc clicks the Cancel button; Alt+key acts on the control with that
  // access key. Returns true when the key was used.
  bool HandleDialogKey(Word key, TShiftState shift);
  // From the backend: the system asks the window to close.
  void HandleCloseRequest() { Close(); }
  // True while the form waits to hear that its window's frame is known (see HandleFrameKnown).
  bool WaitsForFrame() const { return centreWhenFramed_; }
  // From the backend, while the form waits for it: the window manager has framed the shown
  // window, so its frame's size (FrameExtents) is known now where it was not before.
  void HandleFrameKnown();

  // The form whose window this form's window belongs to, so that the system keeps it above
  // that one: the main form, for every other form once the main form has its window.
  TForm* OwnerForm() const;

  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;

  // Non-visual components (menus, dialogs) belong to the form without a place on it.
  void InsertChild(TComponent& child) override;

  IWindowPeer* WindowPeer() const { return peer_.get(); }
  IControlPeer* ContainerPeer() const override { return peer_.get(); }
  void CreatePeer() override;

 protected:
  // Applies a layout (see Layout.h): the root object's properties to this form, the nested
  // objects as new components it owns. Unknown classes, properties and handler names are
  // errors.
  // `resources` finds the files a layout names (an image list's bitmaps): the program
  // passes forms::FindResource, which only programs with embedded resources define.
  void LoadLayout(std::span<const std::uint8_t> layout, const HandlerTable& handlers,
                  ResourceResolver resources = {});

  // The component of that name from the layout, of the expected class, or throws.
  template <class T>
  T* Field(std::string_view name) const {
    T* typed = dynamic_cast<T*>(FindComponent(name));
    if (!typed) ThrowMissingField(name);
    return typed;
  }

 private:
  [[noreturn]] void ThrowMissingField(std::string_view name) const;
  void FocusFirstControl();
  // The text the system lists the window under.
  std::string ListedCaption() const;
  // Puts the whole window, frame included, in the middle of the primary monitor.
  void CentreOnPrimaryMonitor();

  std::string caption_;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TFormStyle formStyle_ = TFormStyle::fsNormal;
  TColor color_ = clBtnFace;
  bool keyPreview_ = false;
  TPosition position_ = TPosition::poDesigned;
  bool shownBefore_ = false;
  bool centreWhenFramed_ = false;
  bool queryingClose_ = false;
  int pixelsPerInch_ = kDesignPixelsPerInch;
  TControl* activeControl_ = nullptr;
  std::unique_ptr<IWindowPeer> peer_;
};

}  // namespace forms
