// The picture-open dialog on Qt: Qt's file dialog with a preview drawn by our own decoders.
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <exception>

#include "forms/SysUtils.h"
#include "forms/components/Backend.h"
#include "forms/graphics/Picture.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtCanvas.h"

namespace forms {
namespace qt {
namespace {

constexpr int kPreviewSide = 160;

// "Label (*.a;*.b)" as Qt's filter syntax "Label (*.a *.b)".
QString QtFilterEntry(const FileFilter& entry) {
  QString patterns = ToQString(entry.patterns);
  patterns.replace(';', ' ');
  return ToQString(entry.label) + " (" + patterns + ")";
}

// Shows the selected picture scaled into the preview area, with its size beneath; files
// that are no readable picture show no image.
class PicturePreview : public QWidget {
 public:
  explicit PicturePreview(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    image_ = new QLabel(this);
    image_->setFixedSize(kPreviewSide, kPreviewSide);
    image_->setAlignment(Qt::AlignCenter);
    image_->setFrameShape(QFrame::StyledPanel);
    size_ = new QLabel(this);
    size_->setAlignment(Qt::AlignCenter);
    layout->addWidget(image_);
    layout->addWidget(size_);
    layout->addStretch();
  }

  void Show(const QString& path) {
    image_->clear();
    size_->clear();
    TPicture picture;
    try {
      picture.LoadFromFile(path.toStdString());
    } catch (const std::exception&) {
      return;
    }
    const TGraphic& graphic = *picture.Graphic();
    QSize shown(graphic.Width(), graphic.Height());
    shown.scale(kPreviewSide - 4, kPreviewSide - 4, Qt::KeepAspectRatio);
    QPixmap pixmap(shown);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QtCanvas canvas(painter);
    graphic.Draw(canvas, {0, 0, shown.width(), shown.height()});
    painter.end();
    image_->setPixmap(pixmap);
    size_->setText(QStringLiteral("(%1 x %2)").arg(graphic.Width()).arg(graphic.Height()));
  }

 private:
  QLabel* image_;
  QLabel* size_;
};

}  // namespace
}  // namespace qt

std::optional<std::string> backend::ExecuteOpenPictureDialog(
    const std::string& start, const std::vector<FileFilter>& filter) {
  QFileDialog dialog;
  // Qt's own dialog, so that the preview can sit beside the file list.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  QStringList filters;
  for (const auto& entry : filter) filters << qt::QtFilterEntry(entry);
  dialog.setNameFilters(filters);
  if (!start.empty()) dialog.selectFile(qt::ToQString(start));

  auto* preview = new qt::PicturePreview(&dialog);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
  }
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                   [preview](const QString& path) { preview->Show(path); });
  if (!start.empty()) preview->Show(qt::ToQString(start));

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace forms
