// The button peer on Qt: a push button that can show an image centred within margins.
#pragma once

#include <QPixmap>
#include <QPushButton>

#include "forms/components/Button.h"
#include "forms/qt/QtControlPeer.h"

namespace forms::qt {

class QtButtonWidget : public QPushButton {
  Q_OBJECT

 public:
  QtButtonWidget(TButton& button, QWidget* parent);
  void SetImage(QPixmap image, const TMargins& margins);
  // Where the image is drawn now (empty without one).
  QRect ImageRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap image_;
  TMargins margins_;
};

class QtButtonPeer : public QtControlPeer<IButtonPeer, QtButtonWidget> {
 public:
  QtButtonPeer(TButton& button, QWidget& parent);
  void SetText(const std::string& text) override;
  void SetDefault(bool isDefault) override;
  void SetImage(const Raster* image, const TMargins& margins) override;
};

// A copy of the raster's pixels as a pixmap.
QPixmap ToQPixmap(const Raster& raster);

}  // namespace forms::qt
