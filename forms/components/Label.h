// TLabel: a text on a form, on one line or word-wrapped within its width.
#pragma once

#include <memory>
#include <string>

#include "forms/components/Control.h"
#include "forms/components/StdCtrlPeers.h"

namespace forms {

class TLabel : public TControl {
 public:
  TLabel();
  ~TLabel() override;

  // "&" marks an access key: Alt+key focuses FocusControl (nothing without one).
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  // Breaks the text into lines within the width; Japanese text breaks between any two
  // characters, other text at word boundaries when it can.
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);

  // Transparent: what lies behind shows between the letters; otherwise the parent's colour.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  // AutoSize: the label takes its text's size (a word-wrapped label keeps its width and
  // takes the height); once the peer exists it resizes whenever text or font change.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

  TControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TControl* control) { focusControl_ = control; }

  bool HandleAccelerator(Word key) override;
  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;
  void CreatePeer() override;

 protected:
  void FontChanged() override;

 private:
  void AdjustSize();

  std::string caption_;
  bool wordWrap_ = false;
  bool transparent_ = false;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool autoSize_ = true;
  TControl* focusControl_ = nullptr;
  std::unique_ptr<ILabelPeer> peer_;
};

// The layout names of TAlignment.
TAlignment LayoutAlignment(const LayoutValue& value);

}  // namespace forms
