// TButton: a push button with a caption, an optional image, and the Default/Cancel roles.
#include "forms/components/Button.h"

#include "forms/components/Accelerators.h"
#include "forms/components/ImageList.h"
#include "forms/components/Layout.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/components/WinControl.h"

namespace forms {

// Keeps a push button's caption, role, image and margins, and mirrors them to a peer once one
// exists. Setters store first and then tell the peer, so values set before CreatePeer are not
// lost: it hands them all over. Whatever affects the image goes through UpdateImage. A click from
// the backend and an access key both end in Click, which runs the handler if there is one.
TButton::TButton() = default;

TButton::~TButton() = default;

void TButton::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  // The peer gets the text without access key marks; caption_ keeps them, because
  // HandleAccelerator reads the key from it.
  if (peer_) peer_->SetText(StripAccelerators(caption_));
}

void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  if (peer_) peer_->SetDefault(isDefault);
}

void TButton::SetImages(TImageList* images) {
  images_ = images;
  UpdateImage();
}

void TButton::SetImageIndex(int imageIndex) {
  imageIndex_ = imageIndex;
  UpdateImage();
}

void TButton::SetImageMargins(const TMargins& margins) {
  imageMargins_ = margins;
  UpdateImage();
}

void TButton::ChangeScale(int multiplier, int divisor) {
  TControl::ChangeScale(multiplier, divisor);
  const auto scaled = [&](int value) { return ScaleLayoutValue(value, multiplier, divisor); };
  // The margins are scaled from their current values, so successive scalings add up; the setter
  // also passes them to the peer.
  SetImageMargins({scaled(imageMargins_.left), scaled(imageMargins_.top),
                   scaled(imageMargins_.right), scaled(imageMargins_.bottom)});
}

void TButton::UpdateImage() {
  if (!peer_) return;
  // An index outside the list shows no image instead of failing: with 3 images, 0 to 2 show one,
  // while -1 and 3 give the peer null.
  const bool shown = images_ && imageIndex_ >= 0 && imageIndex_ < images_->Count();
  peer_->SetImage(shown ? &images_->Image(imageIndex_) : nullptr, imageMargins_);
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

bool TButton::HandleAccelerator(Word key) {
  // CanFocus is asked first because SetFocus throws for a hidden or disabled button; returning
  // false leaves the key unhandled.
  if (key == 0 || AcceleratorKey(caption_) != key || !CanFocus()) return false;
  SetFocus();
  Click();
  return true;
}

void TButton::CreatePeer() {
  if (peer_ || !Parent() || !Parent()->ContainerPeer()) return;
  peer_ = backend::CreateButtonPeer(*this, *Parent()->ContainerPeer());
  peer_->SetText(StripAccelerators(caption_));
  peer_->SetDefault(default_);
  UpdateImage();
  SetControlPeer(peer_.get());
}

bool TButton::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                LayoutBinder& binder) {
  // Each margin line of a layout changes one side of this copy, so the other three keep their
  // values; the comparison at the end applies it only if a side changed.
  TMargins margins = imageMargins_;
  if (name == "Caption") {
    SetCaption(value.AsString());
  } else if (name == "Default") {
    SetDefault(value.AsBoolean());
  } else if (name == "Cancel") {
    SetCancel(value.AsBoolean());
  } else if (name == "Images") {
    // The value is captured by copy, so the callback can still report the layout position after
    // this call has returned.
    binder.Reference(value, [this, value](TComponent& component) {
      auto* images = dynamic_cast<TImageList*>(&component);
      if (!images) ThrowLayoutError(value, component.Name() + " is no image list");
      SetImages(images);
    });
  } else if (name == "ImageIndex") {
    SetImageIndex(value.AsInteger());
  } else if (name == "ImageMargins.Left") {
    margins.left = value.AsInteger();
  } else if (name == "ImageMargins.Top") {
    margins.top = value.AsInteger();
  } else if (name == "ImageMargins.Right") {
    margins.right = value.AsInteger();
  } else if (name == "ImageMargins.Bottom") {
    margins.bottom = value.AsInteger();
  } else if (name == "OnClick") {
    OnClick = binder.Handler<TNotifyEvent>(value);
  } else {
    return TControl::SetLayoutProperty(name, value, binder);
  }
  if (margins != imageMargins_) SetImageMargins(margins);
  return true;
}

}  // namespace forms
