// The labeled edit peer on Qt: a QLineEdit and, beside it in the same parent, its label.
#include "forms/qt/QtLabeledEdit.h"

#include <QSignalBlocker>

#include "forms/components/StdCtrlBackend.h"

namespace forms {
namespace qt {

QtLabeledEditPeer::QtLabeledEditPeer(TLabeledEdit& edit, QWidget& parent)
    : QtControlPeer(edit, new QLineEdit(&parent)), label_(new QtLabelWidget(&parent)) {
  label_->setObjectName(widget_->objectName() + QStringLiteral(".EditLabel"));
  label_->SetTransparent(true);
  // textEdited comes from the user only; setText below is muted all the same.
  QObject::connect(widget_.data(), &QLineEdit::textEdited, widget_.data(),
                   [&edit](const QString& text) { edit.HandleTextEdited(text.toStdString()); });
}

QtLabeledEditPeer::~QtLabeledEditPeer() { delete label_.data(); }

void QtLabeledEditPeer::SetVisible(bool visible) {
  QtControlPeer::SetVisible(visible);
  if (label_) label_->setVisible(visible);
}

void QtLabeledEditPeer::SetEnabled(bool enabled) {
  QtControlPeer::SetEnabled(enabled);
  if (label_) label_->setEnabled(enabled);
}

void QtLabeledEditPeer::SetFont(const TFont& font) {
  QtControlPeer::SetFont(font);
  if (label_) ApplyFont(*label_, font);
  PlaceLabel();
}

void QtLabeledEditPeer::SetText(const std::string& text) {
  if (!widget_) return;
  const QSignalBlocker mute(widget_.data());
  widget_->setText(ToQString(text));
}

void QtLabeledEditPeer::SetLabel(const std::string& text, const TRect& bounds,
                                 TAlignment alignment) {
  if (!label_) return;
  label_->SetText(ToQString(text));
  label_->SetAlignment(ToQtAlignment(alignment));
  labelBounds_ = bounds;
  labelAlignment_ = alignment;
  PlaceLabel();
}

void QtLabeledEditPeer::PlaceLabel() {
  if (!label_) return;
  // The layout's label size comes from another font: the text keeps its side towards the
  // edit and its vertical centre, and the label grows where the text needs more room.
  QRect area = ToQRect(labelBounds_);
  const QSize text = label_->LaidOutText(0)->Size();
  if (text.width() > area.width()) {
    const int extra = text.width() - area.width();
    area.setWidth(text.width());
    if (labelAlignment_ == TAlignment::taRightJustify) area.translate(-extra, 0);
  }
  if (text.height() > area.height()) {
    area.translate(0, -(text.height() - area.height()) / 2);
    area.setHeight(text.height());
  }
  label_->setGeometry(area);
}

}  // namespace qt

std::unique_ptr<ILabeledEditPeer> backend::CreateLabeledEditPeer(TLabeledEdit& edit,
                                                                 IControlPeer& parent) {
  return std::make_unique<qt::QtLabeledEditPeer>(edit, qt::WidgetOf(parent));
}

}  // namespace forms
