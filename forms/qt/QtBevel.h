// The bevel peer on Qt: a widget that draws the bevel's lines in the palette's shades.
#pragma once

#include <QWidget>

#include "forms/components/Bevel.h"
#include "forms/qt/QtControlPeer.h"

namespace forms::qt {

class QtBevelWidget : public QWidget {
  Q_OBJECT

 public:
  explicit QtBevelWidget(QWidget* parent);
  void SetShape(TBevelShape shape);
  void SetStyle(TBevelStyle style);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBevelShape shape_ = TBevelShape::bsBox;
  TBevelStyle style_ = TBevelStyle::bsLowered;
};

class QtBevelPeer : public QtControlPeer<IBevelPeer, QtBevelWidget> {
 public:
  QtBevelPeer(TBevel& bevel, QWidget& parent);
  void SetShape(TBevelShape shape) override;
  void SetStyle(TBevelStyle style) override;
};

}  // namespace forms::qt
