// Text laid out in lines the way the labels draw it: Japanese breaks between any two
// characters, other text at word boundaries when a word fits and anywhere when none does.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTextLayout>

namespace forms::qt {

class QtTextBlock {
 public:
  // `wrapWidth` 0 keeps each paragraph on one line.
  QtTextBlock(const QString& text, const QFont& font, int wrapWidth);
  QtTextBlock(const QtTextBlock&) = delete;
  QtTextBlock& operator=(const QtTextBlock&) = delete;

  int LineCount() const { return layout_.lineCount(); }
  QString LineText(int index) const;
  // The width the line's characters take.
  qreal LineWidth(int index) const;
  // The widest line and the height of all lines, rounded up to whole pixels.
  QSize Size() const;

  // Draws the lines from the top of `area`, each aligned by `horizontal`.
  void Draw(QPainter& painter, const QRect& area, Qt::Alignment horizontal) const;

 private:
  QString text_;
  QTextLayout layout_;
};

}  // namespace forms::qt
