// The labeled edit peer on Qt: a QLineEdit and, beside it in the same parent, its label.
#pragma once

#include <QLineEdit>
#include <QPointer>

#include "forms/components/LabeledEdit.h"
#include "forms/qt/QtControlPeer.h"
#include "forms/qt/QtLabel.h"

namespace forms::qt {

class QtLabeledEditPeer : public QtControlPeer<ILabeledEditPeer, QLineEdit> {
 public:
  QtLabeledEditPeer(TLabeledEdit& edit, QWidget& parent);
  ~QtLabeledEditPeer() override;

  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetFont(const TFont& font) override;
  void SetText(const std::string& text) override;
  void SetLabel(const std::string& text, const TRect& bounds, TAlignment alignment) override;

 private:
  void PlaceLabel();

  QPointer<QtLabelWidget> label_;
  TRect labelBounds_;
  TAlignment labelAlignment_ = TAlignment::taLeftJustify;
};

}  // namespace forms::qt
