// The radio button peer on Qt: a QRadioButton that draws its caption itself.
#include "forms/qt/QtRadioButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include "forms/components/StdCtrlBackend.h"

namespace forms {
namespace qt {

QtRadioWidget::QtRadioWidget(TRadioButton& radioButton, QWidget* parent) : QRadioButton(parent) {
  // Radio buttons with one parent widget are one group, as the components' are.
  setAutoExclusive(true);
  // The lambda holds a reference to the component, which must therefore live as long as the widget
  // can be clicked. Qt emits clicked when the user activates the button but not from setChecked,
  // so a change made by the program does not come back through HandleClick.
  connect(this, &QRadioButton::clicked, this, [&radioButton] { radioButton.HandleClick(); });
}

void QtRadioWidget::SetCaption(const QString& caption) {
  caption_ = caption;
  // The base class never gets the text, so assistive tools have to learn the caption from here.
  setAccessibleName(caption);
  update();
}

QRect QtRadioWidget::IndicatorRect() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  const int width = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this);
  const int height = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, this);
  return {0, (this->height() - height) / 2, width, height};
}

QRect QtRadioWidget::CaptionArea() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  // QRect::right() is the last pixel inside, hence the 1: an indicator 13 wide with a spacing of 6
  // puts the caption at 12 + 1 + 6 = 19.
  const int left = IndicatorRect().right() + 1 +
                   style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this);
  // At least 1 wide even in a very narrow control, because QtTextBlock takes a wrap width of 0 as
  // no wrapping.
  return {left, 0, std::max(width() - left, 1), height()};
}

std::unique_ptr<QtTextBlock> QtRadioWidget::LaidOutCaption() const {
  // Taller than one and a half lines: the caption may take several.
  const bool wrap = height() > QFontMetrics(font()).height() * 3 / 2;
  // With a font 16 pixels high the bound is 24: a control 24 high keeps one line, one 25 high
  // wraps.
  return std::make_unique<QtTextBlock>(caption_, font(), wrap ? CaptionArea().width() : 0);
}

void QtRadioWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style draws the indicator into the option's rectangle, which initStyleOption set to the
  // whole widget.
  option.rect = IndicatorRect();
  style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter, this);

  const auto caption = LaidOutCaption();
  const QRect area = CaptionArea();
  const QSize size = caption->Size();
  // A caption taller than the control gets a negative top, so it is cut equally above and below:
  // 36 in 30 starts at -3.
  const QRect textRect(area.left(), (height() - size.height()) / 2, size.width(), size.height());
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  caption->Draw(painter, textRect, Qt::AlignLeft);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = textRect.adjusted(-1, 0, 1, 0).intersected(rect());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

// The base class would work out the clickable area from its own text, which is empty here; this
// way a click on the drawn caption counts too.
bool QtRadioWidget::hitButton(const QPoint& pos) const { return rect().contains(pos); }

QtRadioButtonPeer::QtRadioButtonPeer(TRadioButton& radioButton, QWidget& parent)
    : QtControlPeer(radioButton, new QtRadioWidget(radioButton, &parent)) {}

void QtRadioButtonPeer::SetText(const std::string& text) {
  if (widget_) widget_->SetCaption(ToQString(text));
}

void QtRadioButtonPeer::SetChecked(bool checked) {
  if (!widget_ || widget_->isChecked() == checked) return;
  // Silences this button only; a sibling that loses its check through the group still emits its
  // signals.
  const QSignalBlocker mute(widget_.data());
  // Qt keeps the checked button of an exclusive group checked; the program may clear it.
  widget_->setAutoExclusive(checked);
  widget_->setChecked(checked);
  // Back in the group, so that a later click on a sibling clears this button again.
  widget_->setAutoExclusive(true);
}

}  // namespace qt

std::unique_ptr<IRadioButtonPeer> backend::CreateRadioButtonPeer(TRadioButton& radioButton,
                                                                 IControlPeer& parent) {
  return std::make_unique<qt::QtRadioButtonPeer>(radioButton, qt::WidgetOf(parent));
}

}  // namespace forms
