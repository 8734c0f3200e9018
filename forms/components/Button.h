// TButton: a push button with a caption, an optional image, and the Default/Cancel roles.
#pragma once

#include <memory>
#include <string>

#include "forms/components/Control.h"
#include "forms/components/StdCtrlPeers.h"

namespace forms {

class TImageList;

class TButton : public TControl {
 public:
  TButton();
  ~TButton() override;

  // "&" marks the access key: Alt+key clicks the button.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  // Default: Enter clicks it while no other button has the focus. Cancel: Esc clicks it.
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }

  // The image shown is Images' image ImageIndex (none for -1 or without a list); a button
  // without caption shows it centred within ImageMargins. The image is taken when these
  // are set and when the peer is created.
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int imageIndex);
  const TMargins& ImageMargins() const { return imageMargins_; }
  void SetImageMargins(const TMargins& margins);

  TNotifyEvent OnClick;

  // Runs OnClick, as a click of the user does.
  void Click();
  // From the backend: the user clicked the button (pointer, Space).
  void HandleClick() { Click(); }

  bool TabStop() const override { return true; }
  bool HandleAccelerator(Word key) override;
  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;
  void CreatePeer() override;
  // The image margins scale with the rest.
  void ChangeScale(int multiplier, int divisor) override;

 private:
  void UpdateImage();

  std::string caption_;
  bool default_ = false;
  bool cancel_ = false;
  TImageList* images_ = nullptr;
  int imageIndex_ = -1;
  TMargins imageMargins_;
  std::unique_ptr<IButtonPeer> peer_;
};

}  // namespace forms
