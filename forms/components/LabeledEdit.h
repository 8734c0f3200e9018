// TLabeledEdit: a single-line edit with its own label beside it.
#pragma once

#include <memory>
#include <string>

#include "forms/components/Control.h"
#include "forms/components/StdCtrlPeers.h"

namespace forms {

class TLabeledEdit : public TControl {
 public:
  TLabeledEdit();
  ~TLabeledEdit() override;

  // What the edit holds; the user's typing changes it.
  const std::string& Text() const { return text_; }
  void SetText(std::string text);

  // The label: its caption ("&" marks an access key that focuses the edit), its size, and
  // where it stands: LabelSpacing pixels off the edit, on the LabelPosition side. A label on
  // the left is right-aligned and centred on the edit's height. The bounds of the control
  // are the edit's; the label lies outside them and follows Visible and Enabled.
  const std::string& EditLabelCaption() const { return labelCaption_; }
  void SetEditLabelCaption(std::string caption);
  int EditLabelWidth() const { return labelWidth_; }
  int EditLabelHeight() const { return labelHeight_; }
  void SetEditLabelSize(int width, int height);
  TLabelPosition LabelPosition() const { return labelPosition_; }
  void SetLabelPosition(TLabelPosition position);
  int LabelSpacing() const { return labelSpacing_; }
  void SetLabelSpacing(int spacing);
  // The label's place in the parent's client area.
  TRect LabelBounds() const;

  // The user changed the text.
  TNotifyEvent OnChange;

  // From the backend: the user edited the text.
  void HandleTextEdited(std::string text);

  void SetBounds(int left, int top, int width, int height) override;
  bool TabStop() const override { return true; }
  bool HandleAccelerator(Word key) override;
  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;
  void CreatePeer() override;
  // The label's size and spacing scale with the edit.
  void ChangeScale(int multiplier, int divisor) override;

 private:
  void UpdateLabel();

  std::string text_;
  std::string labelCaption_;
  int labelWidth_ = 0;
  int labelHeight_ = 0;
  TLabelPosition labelPosition_ = TLabelPosition::lpAbove;
  int labelSpacing_ = 3;
  std::unique_ptr<ILabeledEditPeer> peer_;
};

}  // namespace forms
