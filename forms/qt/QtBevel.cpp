// The bevel peer on Qt: a widget that draws the bevel's lines in the palette's shades.
#include "forms/qt/QtBevel.h"

#include <QPainter>

#include "forms/components/StdCtrlBackend.h"

namespace forms {
namespace qt {

QtBevelWidget::QtBevelWidget(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void QtBevelWidget::SetShape(TBevelShape shape) {
  shape_ = shape;
  update();
}

void QtBevelWidget::SetStyle(TBevelStyle style) {
  style_ = style;
  update();
}

void QtBevelWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The button face's shadow and highlight, as the 3-D frames of the style use them.
  const QColor shadow = palette().color(QPalette::Dark);
  const QColor highlight = palette().color(QPalette::Light);
  for (const TBevelLine& line : BevelLines(shape_, style_, width(), height())) {
    painter.fillRect(ToQRect(line.rect), line.edge == TBevelEdge::Shadow ? shadow : highlight);
  }
}

QtBevelPeer::QtBevelPeer(TBevel& bevel, QWidget& parent)
    : QtControlPeer(bevel, new QtBevelWidget(&parent)) {}

void QtBevelPeer::SetShape(TBevelShape shape) {
  if (widget_) widget_->SetShape(shape);
}

void QtBevelPeer::SetStyle(TBevelStyle style) {
  if (widget_) widget_->SetStyle(style);
}

}  // namespace qt

std::unique_ptr<IBevelPeer> backend::CreateBevelPeer(TBevel& bevel, IControlPeer& parent) {
  return std::make_unique<qt::QtBevelPeer>(bevel, qt::WidgetOf(parent));
}

}  // namespace forms
