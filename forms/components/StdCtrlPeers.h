// Peers of the standard dialog controls: label, bevel, button, group box, radio button,
// combo box and labeled edit. Texts reach them with access-key marks already removed.
#pragma once

#include <string>
#include <vector>

#include "forms/components/Peers.h"
#include "forms/components/StdCtrlTypes.h"
#include "forms/graphics/Raster.h"

namespace forms {

class ILabelPeer : public IControlPeer {
 public:
  virtual void SetText(const std::string& text) = 0;
  virtual void SetWordWrap(bool wordWrap) = 0;
  virtual void SetTransparent(bool transparent) = 0;
  virtual void SetAlignment(TAlignment alignment) = 0;
  // The size the text takes in the current font: on one line when `wrapWidth` is 0, else
  // broken into lines no wider than `wrapWidth`.
  virtual TTextExtent MeasureText(int wrapWidth) const = 0;
};

class IBevelPeer : public IControlPeer {
 public:
  virtual void SetShape(TBevelShape shape) = 0;
  virtual void SetStyle(TBevelStyle style) = 0;
};

class IButtonPeer : public IControlPeer {
 public:
  virtual void SetText(const std::string& text) = 0;
  virtual void SetDefault(bool isDefault) = 0;
  // The image to show (null: none), kept by the peer as a copy, and the margins it is
  // centred within when the button has no text.
  virtual void SetImage(const Raster* image, const TMargins& margins) = 0;
};

class IGroupBoxPeer : public IControlPeer {
 public:
  virtual void SetText(const std::string& text) = 0;
};

class IRadioButtonPeer : public IControlPeer {
 public:
  virtual void SetText(const std::string& text) = 0;
  virtual void SetChecked(bool checked) = 0;  // reports nothing back
};

class IComboBoxPeer : public IControlPeer {
 public:
  // Replaces the list and selects `itemIndex` (-1: nothing); reports nothing back.
  virtual void SetItems(const std::vector<std::string>& items, int itemIndex) = 0;
  virtual void SetItemIndex(int itemIndex) = 0;  // reports nothing back
};

class ILabeledEditPeer : public IControlPeer {
 public:
  virtual void SetText(const std::string& text) = 0;  // reports nothing back
  // The label's text, its place in the parent's client area and how the text aligns in it.
  virtual void SetLabel(const std::string& text, const TRect& bounds, TAlignment alignment) = 0;
};

}  // namespace forms
