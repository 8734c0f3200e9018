// TImage: a control that shows a picture.
#pragma once

#include <memory>

#include "forms/components/Control.h"
#include "forms/graphics/Picture.h"

namespace forms {

class TImage : public TControl {
 public:
  TImage();
  ~TImage() override;

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }

  // Stretch: the picture fills the control, proportions not kept; otherwise it is drawn at
  // its own size from the top-left corner.
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);

  // AutoSize: the control takes the picture's size, unless it is aligned to its parent.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }

  // Transparent: the picture lets the background show where it has the colour of its
  // bottom-left pixel.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  // How many pixels of the screen one pixel of an unstretched picture takes: the pixel
  // density of the screen over that of the layout, 1 until the form is scaled.
  double PictureScale() const { return pictureScale_; }

  // True when `graphic`, drawn by an image with that `stretch`, paints every pixel of the
  // control opaquely, so nothing beneath it needs painting: a stretched graphic with no
  // transparent parts. A picture still loading knows its transparency before its rows.
  static bool CoversItself(const TGraphic* graphic, bool stretch);

  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;
  void CreatePeer() override;
  // The picture, unless stretched, is drawn larger or smaller with the control.
  void ChangeScale(int multiplier, int divisor) override;

 private:
  void PictureChanged();

  TPicture picture_;
  bool stretch_ = false;
  bool autoSize_ = false;
  bool transparent_ = false;
  double pictureScale_ = 1.0;
  std::unique_ptr<IImagePeer> peer_;
};

}  // namespace forms
