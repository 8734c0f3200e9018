// The label peer on Qt: a widget that draws its text itself.
#include "forms/qt/QtLabel.h"

#include <QFontMetrics>
#include <QPainter>

#include "forms/components/StdCtrlBackend.h"

namespace forms {
namespace qt {

// Draws a label's text and measures it through one layout routine, so the size reported matches
// what is painted. The widget's setters only store a value or flag and ask for a repaint; the text
// is laid out anew at each paint. The peer converts the library's types to Qt's and forwards to
// the widget, doing nothing once its widget pointer is null.
QtLabelWidget::QtLabelWidget(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  SetTransparent(false);
}

void QtLabelWidget::SetText(const QString& text) {
  text_ = text;
  update();
}

void QtLabelWidget::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  update();
}

void QtLabelWidget::SetTransparent(bool transparent) {
  // An opaque label fills with the window colour it inherits from its parent.
  setAutoFillBackground(!transparent);
  update();
}

void QtLabelWidget::SetAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

std::unique_ptr<QtTextBlock> QtLabelWidget::LaidOutText(int wrapWidth) const {
  return std::make_unique<QtTextBlock>(text_, font(), wrapWidth);
}

std::unique_ptr<QtTextBlock> QtLabelWidget::LaidOutText() const {
  // A wrap width of 0 means no wrapping, so a wrapping label with no width yet passes 1 instead.
  return LaidOutText(wordWrap_ ? std::max(width(), 1) : 0);
}

void QtLabelWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The active colours serve an inactive window too; only disabling the label changes the text
  // colour.
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  LaidOutText()->Draw(painter, rect(), alignment_);
}

Qt::Alignment ToQtAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify:
      return Qt::AlignRight;
    case TAlignment::taCenter:
      return Qt::AlignHCenter;
    // Left also catches any value not listed above.
    default:
      return Qt::AlignLeft;
  }
}

QtLabelPeer::QtLabelPeer(TLabel& label, QWidget& parent)
    : QtControlPeer(label, new QtLabelWidget(&parent)) {}

void QtLabelPeer::SetText(const std::string& text) {
  if (widget_) widget_->SetText(ToQString(text));
}

void QtLabelPeer::SetWordWrap(bool wordWrap) {
  if (widget_) widget_->SetWordWrap(wordWrap);
}

void QtLabelPeer::SetTransparent(bool transparent) {
  if (widget_) widget_->SetTransparent(transparent);
}

void QtLabelPeer::SetAlignment(TAlignment alignment) {
  if (widget_) widget_->SetAlignment(ToQtAlignment(alignment));
}

TTextExtent QtLabelPeer::MeasureText(int wrapWidth) const {
  if (!widget_) return {};
  // The caller's width decides here, not the widget's own wrap setting; a negative one counts as
  // 0, so -5 measures unwrapped.
  const QSize size = widget_->LaidOutText(std::max(wrapWidth, 0))->Size();
  // An empty caption still takes a line's height.
  const int height = std::max(size.height(), QFontMetrics(widget_->font()).height());
  return {size.width(), height};
}

}  // namespace qt

std::unique_ptr<ILabelPeer> backend::CreateLabelPeer(TLabel& label, IControlPeer& parent) {
  return std::make_unique<qt::QtLabelPeer>(label, qt::WidgetOf(parent));
}

}  // namespace forms
