// TImage: a control that shows a picture.
#include "forms/components/Image.h"

#include <cmath>

#include "forms/components/Backend.h"
#include "forms/components/Layout.h"
#include "forms/components/WinControl.h"

namespace forms {

// Keeps a picture and mirrors it, with its stretch, scale and transparency, into a peer that may
// not exist yet. Setters store the value first and forward it only when there is a peer;
// CreatePeer later replays what was stored. Changes to the picture arrive through the callback set
// here and end in PictureChanged, which marks the graphic, resizes the control and hands the
// graphic to the peer.
TImage::TImage() {
  picture_.SetOnChange([this] { PictureChanged(); });
}

// peer_ is declared after picture_, so it is destroyed first, while the graphic it was given still
// exists.
TImage::~TImage() = default;

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  if (peer_) peer_->SetStretch(stretch);
}

// Goes through PictureChanged because the flag lives on the graphic, and a graphic loaded later
// must get it too.
void TImage::SetTransparent(bool transparent) {
  transparent_ = transparent;
  PictureChanged();
}

void TImage::PictureChanged() {
  if (TGraphic* graphic = picture_.Graphic()) graphic->SetTransparent(transparent_);
  // An aligned control is left alone here. Halves round away from zero: 33 pixels at scale 1.5
  // give 49.5, so 50.
  if (autoSize_ && Align() == TAlign::alNone && picture_.Graphic()) {
    SetBounds(Left(), Top(), static_cast<int>(std::lround(picture_.Width() * pictureScale_)),
              static_cast<int>(std::lround(picture_.Height() * pictureScale_)));
  }
  if (peer_) peer_->SetGraphic(picture_.Graphic());
}

bool TImage::CoversItself(const TGraphic* graphic, bool stretch) {
  if (!stretch || !graphic || graphic->Empty() || graphic->Transparent()) return false;
  // Without pixels the answer is no, which costs only some painting beneath.
  const Raster* pixels = graphic->PixelsSoFar();
  return pixels && !pixels->hasAlpha;
}

// Does nothing when the peer exists or the parent has no container peer yet, so it may be called
// again later.
void TImage::CreatePeer() {
  if (peer_ || !Parent() || !Parent()->ContainerPeer()) return;
  peer_ = backend::CreateImagePeer(*this, *Parent()->ContainerPeer());
  peer_->SetStretch(stretch_);
  peer_->SetPictureScale(pictureScale_);
  peer_->SetGraphic(picture_.Graphic());
  SetControlPeer(peer_.get());
}

void TImage::ChangeScale(int multiplier, int divisor) {
  TControl::ChangeScale(multiplier, divisor);
  // Factors accumulate over calls: 144/96 makes 1.0 into 1.5, and a further 192/144 makes it 2.0.
  pictureScale_ = pictureScale_ * multiplier / divisor;
  if (peer_) peer_->SetPictureScale(pictureScale_);
}

bool TImage::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                               LayoutBinder& binder) {
  if (name == "Stretch") {
    SetStretch(value.AsBoolean());
  } else if (name == "AutoSize") {
    SetAutoSize(value.AsBoolean());
  } else if (name == "Transparent") {
    SetTransparent(value.AsBoolean());
  } else if (name == "Picture") {
    picture_.LoadFromData(value.AsString(), binder.Resource(value));
  } else {
    return TControl::SetLayoutProperty(name, value, binder);
  }
  return true;
}

}  // namespace forms
