// The button peer on Qt: a push button that can show an image centred within margins.
#include "forms/qt/QtButton.h"

#include <QImage>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "forms/components/StdCtrlBackend.h"

namespace forms {
namespace qt {

QPixmap ToQPixmap(const Raster& raster) {
  const QImage view(reinterpret_cast<const uchar*>(raster.pixels.data()), raster.width,
                    raster.height, raster.width * 4,
                    raster.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  return QPixmap::fromImage(view.copy());
}

QtButtonWidget::QtButtonWidget(TButton& button, QWidget* parent) : QPushButton(parent) {
  // Enter outside a dialog is the form's business (its Default button); the button must
  // not claim it for itself.
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [&button] { button.HandleClick(); });
}

void QtButtonWidget::SetImage(QPixmap image, const TMargins& margins) {
  image_ = std::move(image);
  margins_ = margins;
  update();
}

QRect QtButtonWidget::ImageRect() const {
  if (image_.isNull()) return {};
  const QRect area =
      rect().adjusted(margins_.left, margins_.top, -margins_.right, -margins_.bottom);
  const QSize size = image_.deviceIndependentSize().toSize();
  // Centred when alone; at the left of the caption otherwise.
  const int left = text().isEmpty() ? area.left() + (area.width() - size.width()) / 2 : area.left();
  return {QPoint(left, area.top() + (area.height() - size.height()) / 2), size};
}

void QtButtonWidget::paintEvent(QPaintEvent* event) {
  if (image_.isNull()) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.icon = QIcon();
  const QString caption = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);  // frame, face and focus
  const QRect imageRect = ImageRect();
  const QPixmap shown =
      isEnabled() ? image_ : style()->generatedIconPixmap(QIcon::Disabled, image_, &option);
  painter.drawPixmap(imageRect.topLeft(), shown);
  if (caption.isEmpty()) return;
  option.text = caption;
  option.rect = rect().adjusted(imageRect.right() + 1, 0, 0, 0);
  painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

QtButtonPeer::QtButtonPeer(TButton& button, QWidget& parent)
    : QtControlPeer(button, new QtButtonWidget(button, &parent)) {}

void QtButtonPeer::SetText(const std::string& text) {
  if (widget_) widget_->setText(PlainMnemonicText(text));
}

void QtButtonPeer::SetDefault(bool isDefault) {
  if (widget_) widget_->setDefault(isDefault);  // the look only; the form handles Enter
}

void QtButtonPeer::SetImage(const Raster* image, const TMargins& margins) {
  if (widget_) widget_->SetImage(image ? ToQPixmap(*image) : QPixmap(), margins);
}

}  // namespace qt

std::unique_ptr<IButtonPeer> backend::CreateButtonPeer(TButton& button, IControlPeer& parent) {
  return std::make_unique<qt::QtButtonPeer>(button, qt::WidgetOf(parent));
}

}  // namespace forms
