// TRadioButton: one choice of a group; the radio buttons of one parent form the group.
#pragma once

#include <memory>
#include <string>

#include "forms/components/Control.h"
#include "forms/components/StdCtrlPeers.h"

namespace forms {

class TRadioButton : public TControl {
 public:
  TRadioButton();
  ~TRadioButton() override;

  // Word-wrapped when the control is taller than one line. "&" marks the access key.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  // Checking one unchecks the other radio buttons of its parent. Fires no event.
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

  // The user checked this radio button (pointer, arrow keys, Space, access key).
  TNotifyEvent OnClick;

  // From the backend: the user clicked it; fires OnClick when that checked it.
  void HandleClick();

  bool TabStop() const override { return true; }
  bool HandleAccelerator(Word key) override;
  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;
  void CreatePeer() override;

 private:
  void UncheckSiblings();

  std::string caption_;
  bool checked_ = false;
  std::unique_ptr<IRadioButtonPeer> peer_;
};

}  // namespace forms
