// The radio button peer on Qt: a QRadioButton that draws its caption itself, word-wrapped
// when the control is taller than one line (QRadioButton keeps its text on one line).
#pragma once

#include <QRadioButton>
#include <memory>

#include "forms/components/RadioButton.h"
#include "forms/qt/QtControlPeer.h"
#include "forms/qt/QtTextBlock.h"

namespace forms::qt {

class QtRadioWidget : public QRadioButton {
  Q_OBJECT

 public:
  QtRadioWidget(TRadioButton& radioButton, QWidget* parent);
  void SetCaption(const QString& caption);

  // The caption laid out as it is drawn now, and the area it is drawn in.
  std::unique_ptr<QtTextBlock> LaidOutCaption() const;
  QRect CaptionArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QRect IndicatorRect() const;

  QString caption_;
};

class QtRadioButtonPeer : public QtControlPeer<IRadioButtonPeer, QtRadioWidget> {
 public:
  QtRadioButtonPeer(TRadioButton& radioButton, QWidget& parent);
  void SetText(const std::string& text) override;
  void SetChecked(bool checked) override;
};

}  // namespace forms::qt
