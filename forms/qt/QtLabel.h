// The label peer on Qt: a widget that draws its text itself, so that Japanese wraps within
// the label's width (QLabel breaks lines only where the line-breaking rules allow).
#pragma once

#include <QWidget>
#include <memory>

#include "forms/components/Label.h"
#include "forms/qt/QtControlPeer.h"
#include "forms/qt/QtTextBlock.h"

namespace forms::qt {

class QtLabelWidget : public QWidget {
  Q_OBJECT

 public:
  explicit QtLabelWidget(QWidget* parent);

  void SetText(const QString& text);
  void SetWordWrap(bool wordWrap);
  void SetTransparent(bool transparent);
  void SetAlignment(Qt::Alignment alignment);

  // The text laid out as it is drawn now (also what tests measure).
  std::unique_ptr<QtTextBlock> LaidOutText() const;
  std::unique_ptr<QtTextBlock> LaidOutText(int wrapWidth) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  bool wordWrap_ = false;
  Qt::Alignment alignment_ = Qt::AlignLeft;
};

class QtLabelPeer : public QtControlPeer<ILabelPeer, QtLabelWidget> {
 public:
  QtLabelPeer(TLabel& label, QWidget& parent);

  void SetText(const std::string& text) override;
  void SetWordWrap(bool wordWrap) override;
  void SetTransparent(bool transparent) override;
  void SetAlignment(TAlignment alignment) override;
  TTextExtent MeasureText(int wrapWidth) const override;
};

Qt::Alignment ToQtAlignment(TAlignment alignment);

}  // namespace forms::qt
