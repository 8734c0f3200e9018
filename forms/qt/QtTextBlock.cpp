// Text laid out in lines the way the labels draw it.
#include "forms/qt/QtTextBlock.h"

#include <QTextOption>
#include <cmath>

namespace forms::qt {
namespace {

QString WithLineSeparators(QString text) {
  text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return text;
}

}  // namespace

QtTextBlock::QtTextBlock(const QString& text, const QFont& font, int wrapWidth)
    : text_(WithLineSeparators(text)), layout_(text_, font) {
  QTextOption option;
  // Plain word wrap breaks only where the line-breaking rules allow, so a long path or a
  // run of characters that may not be split would overflow the label.
  option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                   : QTextOption::NoWrap);
  layout_.setTextOption(option);
  layout_.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
    line.setLineWidth(wrapWidth > 0 ? wrapWidth : 1e6);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout_.endLayout();
}

QString QtTextBlock::LineText(int index) const {
  const QTextLine line = layout_.lineAt(index);
  return text_.mid(line.textStart(), line.textLength());
}

qreal QtTextBlock::LineWidth(int index) const { return layout_.lineAt(index).naturalTextWidth(); }

QSize QtTextBlock::Size() const {
  qreal width = 0;
  qreal height = 0;
  for (int i = 0; i < layout_.lineCount(); ++i) {
    width = std::max(width, LineWidth(i));
    height += layout_.lineAt(i).height();
  }
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void QtTextBlock::Draw(QPainter& painter, const QRect& area, Qt::Alignment horizontal) const {
  for (int i = 0; i < layout_.lineCount(); ++i) {
    const QTextLine line = layout_.lineAt(i);
    qreal x = area.left();
    if (horizontal & Qt::AlignRight) x = area.right() + 1 - LineWidth(i);
    if (horizontal & Qt::AlignHCenter) x = area.left() + (area.width() - LineWidth(i)) / 2;
    line.draw(&painter, QPointF(x - line.x(), area.top()));
  }
}

}  // namespace forms::qt
