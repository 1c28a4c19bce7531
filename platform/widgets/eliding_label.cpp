#include "platform/widgets/eliding_label.h"

#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

QSize ElidingLabel::sizeHint() const {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  return {fm.averageCharWidth() * 12 + m.left() + m.right() + 2 * frameWidth(),
          fm.height() + m.top() + m.bottom() + 2 * frameWidth() + 2};
}

QSize ElidingLabel::minimumSizeHint() const {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  return {fm.averageCharWidth() * 4 + m.left() + m.right(),
          fm.height() + m.top() + m.bottom() + 2 * frameWidth()};
}

bool ElidingLabel::elided() const {
  const QRect room = contentsRect().adjusted(margin() + indent(), 0, -margin(), 0);
  return fontMetrics().horizontalAdvance(text()) > room.width();
}

void ElidingLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawFrame(&p);
  const QRect room = contentsRect().adjusted(margin() + qMax(0, indent()), 0, -margin(), 0);
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
  style()->drawItemText(&p, room, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                        isEnabled(), shown, foregroundRole());
}
