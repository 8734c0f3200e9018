// TForm: a top-level window with its controls, its layout and its handlers.
#include "forms/components/Form.h"

#include <string>

#include "forms/Exceptions.h"
#include "forms/components/Application.h"
#include "forms/components/Backend.h"
#include "forms/components/Button.h"
#include "forms/components/ComponentClasses.h"
#include "forms/components/Screen.h"

namespace forms {

// Caption, colour and style live in fields and reach the native window only while one exists, so
// they can be set before the first Show; CreatePeer then passes the stored values on. LoadLayout
// fills the form in stages: properties, nested components, references between them, the Loaded
// calls, and last the scaling to the screen's density. Show makes the window on demand, places it
// and hands out the focus, while Close asks CloseQuery before it hides anything. A control is
// visible by default, so the constructor hides the form until Show.
TForm::TForm() { SetVisible(false); }

TForm::~TForm() = default;

void TForm::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (peer_) peer_->SetCaption(ListedCaption());
}

// A borderless main window shows no caption; the system lists it (task bar, task switcher,
// window list) under the application's title instead.
std::string TForm::ListedCaption() const {
  const bool listedAsApplication =
      borderStyle_ == TFormBorderStyle::bsNone && Application && Application->MainForm() == this;
  return listedAsApplication ? Application->ShownTitle() : caption_;
}

TForm* TForm::OwnerForm() const {
  TForm* main = Application ? Application->MainForm() : nullptr;
  // The main form itself gets null here, since its window cannot belong to itself.
  return main && main != this && main->WindowPeer() ? main : nullptr;
}

void TForm::SetFormStyle(TFormStyle style) {
  formStyle_ = style;
  if (peer_) peer_->SetStayOnTop(style == TFormStyle::fsStayOnTop);
}

void TForm::SetColor(TColor color) {
  color_ = color;
  if (peer_) peer_->SetColor(color);
}

void TForm::InsertChild(TComponent& child) {
  // Anything that is no control is left out without an error: CreateChildren offers every nested
  // component, and a menu is already owned through Adopt by then.
  if (dynamic_cast<TControl*>(&child)) {
    TWinControl::InsertChild(child);
  }
}

void TForm::CreatePeer() {
  // Show calls this every time, so a second call must keep the window that exists.
  if (peer_) return;
  peer_ = backend::CreateWindowPeer(*this);
  peer_->SetCaption(ListedCaption());
  peer_->SetColor(color_);
  peer_->SetStayOnTop(formStyle_ == TFormStyle::fsStayOnTop);
  // peer_ has to be set before this, because children create their peers inside ContainerPeer(),
  // which returns it. The Tab order follows once those peers exist.
  CreateChildPeers();
  SetControlPeer(peer_.get());
  ApplyTabOrder();
}

void TForm::Show() {
  CreatePeer();
  if (!shownBefore_ && position_ == TPosition::poScreenCenter) {
    CentreOnPrimaryMonitor();
    // Where the window manager frames the window only once it is shown, the frame is not
    // known yet: the window is centred again when it is.
    centreWhenFramed_ = peer_->FrameExtents() == TRect{};
  }
  shownBefore_ = true;
  // A window shown already is only brought forward; its focus stays where the user left it.
  const bool wasVisible = Visible();
  SetVisible(true);
  if (!wasVisible) FocusFirstControl();
  BringToFront();
}

void TForm::CentreOnPrimaryMonitor() {
  // The frame lies outside the bounds.
  const TRect frame = peer_->FrameExtents();
  const int outerWidth = Width() + frame.left + frame.right;
  const int outerHeight = Height() + frame.top + frame.bottom;
  const TRect monitor = PrimaryMonitorRect();
  // The position is worked out for the framed window, while the size stays that of the client
  // area. On a 1920x1080 monitor at 0,0, a 400x300 form with a frame of 4 left, 30 top, 4 right
  // and 4 bottom measures 408x334 outside and goes to 756,373.
  SetBounds(monitor.left + (monitor.Width() - outerWidth) / 2,
            monitor.top + (monitor.Height() - outerHeight) / 2, Width(), Height());
}

void TForm::HandleFrameKnown() {
  if (!centreWhenFramed_) return;
  // Cleared first, so the form is centred again only once; a later report of the frame does not
  // move a window the user may have dragged elsewhere.
  centreWhenFramed_ = false;
  CentreOnPrimaryMonitor();
}

TControl* TForm::ActiveControl() const {
  for (TControl* control : TabOrderedControls()) {
    if (control->Focused()) return control;
  }
  // No control has the focus now, so the answer is the one last set by SetActiveControl; moving
  // the focus does not update that field.
  return activeControl_;
}

void TForm::SetActiveControl(TControl* control) {
  activeControl_ = control;
  // Before the form is shown the control is only remembered, and FocusFirstControl picks it up on
  // Show.
  if (control && peer_ && Visible()) control->SetFocus();
}

void TForm::FocusFirstControl() {
  if (activeControl_ && activeControl_->CanFocus()) {
    activeControl_->SetFocus();
    return;
  }
  for (TControl* control : TabOrderedControls()) {
    if (control->CanFocus()) {
      control->SetFocus();
      return;
    }
  }
}

void TForm::BringToFront() {
  if (peer_ && Visible()) peer_->BringToFront();
}

void TForm::Repaint() {
  if (peer_) peer_->Repaint();
}

void TForm::Close() {
  if (!CloseQuery()) return;
  Hide();
  if (Application && Application->MainForm() == this) Application->Terminate();
}

bool TForm::CloseQuery() {
  if (queryingClose_) return false;
  // The destructor resets the flag even when the handler throws; otherwise each later close
  // request would be refused.
  struct Querying {
    bool& flag;
    explicit Querying(bool& f) : flag(f) { flag = true; }
    ~Querying() { flag = false; }
  } querying(queryingClose_);
  // Without a handler the form may close.
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

bool TForm::HandleKeyDown(Word key, TShiftState shift) {
  if (!keyPreview_ || !OnKeyDown) return false;
  OnKeyDown(this, key, shift);
  return key == 0;
}

namespace {

// The button a dialog key goes to: the focused one for Enter, else the one flagged.
TButton* DialogButton(const TForm& form, Word key) {
  auto* focused = dynamic_cast<TButton*>(form.ActiveControl());
  // ActiveControl can return a remembered control that lacks the focus, so Focused is asked as
  // well; otherwise Enter could click that button instead of the Default one.
  if (key == VK_RETURN && focused && focused->Focused()) return focused;
  for (TControl* control : form.TabOrderedControls()) {
    auto* button = dynamic_cast<TButton*>(control);
    if (!button || !button->CanFocus()) continue;
    if (key == VK_RETURN ? button->Default() : button->Cancel()) return button;
  }
  return nullptr;
}

}  // namespace

bool TForm::HandleDialogKey(Word key, TShiftState shift) {
  // Alt together with Ctrl is no access key; it falls to the next test, which turns it down
  // because a modifier is held.
  if (shift.alt && !shift.ctrl) return HandleAccelerator(key);
  if (shift != TShiftState{} || (key != VK_RETURN && key != VK_ESCAPE)) return false;
  TButton* button = DialogButton(*this, key);
  if (!button) return false;
  button->Click();
  return true;
}

namespace {

void ApplyProperties(TComponent& component, const LayoutObject& object, LayoutBinder& binder) {
  for (const auto& property : object.properties) {
    if (!component.SetLayoutProperty(property.name, property.value, binder)) {
      ThrowLayoutError(property.value, object.className + " has no property " + property.name);
    }
  }
}

// Creates the objects nested in `object` as components owned by the form and placed in
// `parent` (the form itself, a group box, a menu).
void CreateChildren(TForm& form, TComponent& parent, const LayoutObject& object,
                    LayoutBinder& binder) {
  for (const auto& child : object.children) {
    auto component = CreateComponentOfClass(child.className);
    if (!component) {
      throw Exception("layout line " + std::to_string(child.line) + ": unknown class " +
                      child.className);
    }
    component->SetName(child.name);
    // The form owns every component however deeply it is nested, and `parent` only decides its
    // place. A button in a group box is therefore in the form's Components() too, where the Loaded
    // calls and the scaling reach it.
    TComponent& adopted = form.Adopt(std::move(component));
    parent.InsertChild(adopted);
    ApplyProperties(adopted, child, binder);
    CreateChildren(form, adopted, child, binder);
  }
}

}  // namespace

void TForm::LoadLayout(std::span<const std::uint8_t> layout, const HandlerTable& handlers,
                       ResourceResolver resources) {
  const LayoutObject root =
      ParseLayout(std::string_view(reinterpret_cast<const char*>(layout.data()), layout.size()));
  SetName(root.name);
  LayoutBinder binder(handlers, *this, std::move(resources));
  ApplyProperties(*this, root, binder);
  CreateChildren(*this, *this, root, binder);
  // References wait until all components exist, so a property may name one that comes later in the
  // layout.
  binder.ResolveReferences();
  for (const auto& component : Components()) component->Loaded();
  Loaded();
  // Scaling comes last, when the layout's PixelsPerInch and all its pixel values have been read.
  ScaleForPPI(backend::ScreenPixelsPerInch());
}

void TForm::ScaleForPPI(int pixelsPerInch) {
  // Asking for the current density again changes nothing, so sizes are not scaled twice. From 96
  // to 144 the factor is 144/96, and a client width of 400 becomes 600.
  if (pixelsPerInch <= 0 || pixelsPerInch == pixelsPerInch_) return;
  const int designed = pixelsPerInch_;
  ChangeScale(pixelsPerInch, designed);
  // Image lists first: the buttons take their scaled images from them.
  for (const bool controls : {false, true}) {
    for (const auto& component : Components()) {
      if ((dynamic_cast<TControl*>(component.get()) != nullptr) == controls) {
        component->ChangeScale(pixelsPerInch, designed);
      }
    }
  }
  // The next scaling starts from this density, not from the layout's, because the sizes now held
  // are already scaled.
  pixelsPerInch_ = pixelsPerInch;
}

void TForm::ChangeScale(int multiplier, int divisor) {
  SetClientSize(ScaleLayoutValue(ClientWidth(), multiplier, divisor),
                ScaleLayoutValue(ClientHeight(), multiplier, divisor));
  // A form has no parent to take a font from: its own is always scaled, and passed on.
  TFont font = Font();
  font.height = ScaleLayoutValue(font.height, multiplier, divisor);
  SetFont(font);
}

void TForm::ThrowMissingField(std::string_view name) const {
  throw Exception("form " + Name() + " has no component " + std::string(name) +
                  " of the expected class");
}

bool TForm::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                              LayoutBinder& binder) {
  if (name == "Caption") {
    SetCaption(value.AsString());
  } else if (name == "ClientWidth") {
    SetClientSize(value.AsInteger(), ClientHeight());
  } else if (name == "ClientHeight") {
    SetClientSize(ClientWidth(), value.AsInteger());
  } else if (name == "Color") {
    SetColor(value.AsColor());
  } else if (name == "KeyPreview") {
    SetKeyPreview(value.AsBoolean());
  } else if (name == "PixelsPerInch") {
    // This value becomes the divisor in ScaleForPPI, so zero must not get through.
    if (value.AsInteger() <= 0) ThrowLayoutError(value, "PixelsPerInch must be positive");
    pixelsPerInch_ = value.AsInteger();
  } else if (name == "BorderStyle") {
    SetBorderStyle(
        LayoutEnum<TFormBorderStyle>(value, {{"bsNone", TFormBorderStyle::bsNone},
                                             {"bsSingle", TFormBorderStyle::bsSingle},
                                             {"bsSizeable", TFormBorderStyle::bsSizeable},
                                             {"bsDialog", TFormBorderStyle::bsDialog}}));
  } else if (name == "FormStyle") {
    SetFormStyle(LayoutEnum<TFormStyle>(
        value, {{"fsNormal", TFormStyle::fsNormal}, {"fsStayOnTop", TFormStyle::fsStayOnTop}}));
  } else if (name == "Position") {
    SetPosition(LayoutEnum<TPosition>(value, {{"poDesigned", TPosition::poDesigned},
                                              {"poDefault", TPosition::poDefault},
                                              {"poScreenCenter", TPosition::poScreenCenter}}));
  } else if (name == "OnCreate") {
    OnCreate = binder.Handler<TNotifyEvent>(value);
  } else if (name == "OnCloseQuery") {
    OnCloseQuery = binder.Handler<TCloseQueryEvent>(value);
  } else if (name == "OnKeyDown") {
    OnKeyDown = binder.Handler<TKeyEvent>(value);
  } else if (name == "ActiveControl") {
    // The form's own properties are applied before any child is created, so the control is looked
    // up later, in ResolveReferences. The lambda keeps its own copy of the value for the error it
    // may raise then.
    binder.Reference(value, [this, value](TComponent& component) {
      auto* control = dynamic_cast<TControl*>(&component);
      if (!control) ThrowLayoutError(value, component.Name() + " is no control");
      SetActiveControl(control);
    });
  } else {
    return TControl::SetLayoutProperty(name, value, binder);
  }
  return true;
}

}  // namespace forms
