/*
 * Draws a one-line label whose text is cut to the width it is given, optionally led by a red dot.
 * textRoom is the shared measure: the contents rectangle less margin and indent, and less dotRoom
 * while showsDot holds. paintEvent draws into that room, and elided compares the whole text's
 * width with it. sizeHint is built from the font and the "longestText" and "dotWhen" properties,
 * never from the current text, so a text change does not change the hint.
 */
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
  // A label given its longest text ("longestText") asks for room to show that text whole.
  const QString longest = property("longestText").toString();
  // Without a longestText the hint is twelve average characters; with one, its width plus both
  // margins, the indent and one spare average character.
  const int textWidth = longest.isEmpty()
                            ? fm.averageCharWidth() * 12
                            : fm.horizontalAdvance(longest) + 2 * margin() + qMax(0, indent()) +
                                  fm.averageCharWidth();
  // Room for the dot is reserved whenever dotWhen is set, even while the text does not start with
  // it, so the hint does not change as the dot comes and goes.
  const int dot = property("dotWhen").isValid() ? dotRoom() : 0;
  return {textWidth + dot + m.left() + m.right() + 2 * frameWidth(),
          fm.height() + m.top() + m.bottom() + 2 * frameWidth() + 2};
}

int ElidingLabel::dotRoom() const { return fontMetrics().height(); }

bool ElidingLabel::showsDot() const {
  const QString when = property("dotWhen").toString();
  // An empty dotWhen never shows a dot, although every text starts with an empty string.
  return !when.isEmpty() && text().startsWith(when);
}

QRect ElidingLabel::textRoom() const {
  QRect room = contentsRect().adjusted(margin() + qMax(0, indent()), 0, -margin(), 0);
  if (showsDot()) room.setLeft(room.left() + dotRoom());
  return room;
}

QSize ElidingLabel::minimumSizeHint() const {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  return {fm.averageCharWidth() * 4 + m.left() + m.right(),
          fm.height() + m.top() + m.bottom() + 2 * frameWidth()};
}

bool ElidingLabel::elided() const {
  return fontMetrics().horizontalAdvance(text()) > textRoom().width();
}

void ElidingLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawFrame(&p);
  const QRect room = textRoom();
  if (showsDot()) {
    // Red with a dark rim: it stands out on a light and on a dark background.
    const int d = fontMetrics().height() * 3 / 5;
    // The dot is 3/5 of the line height, centred in the dotRoom strip just left of the text room:
    // a 20-pixel line gives a 12-pixel dot with 4 pixels on each side.
    const QRect dot(room.left() - dotRoom() + (dotRoom() - d) / 2, room.center().y() - d / 2 + 1, d, d);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x7f, 0x00, 0x00));
    p.setBrush(QColor(0xe5, 0x39, 0x35));
    p.drawEllipse(dot);
  }
  // The text is cut only when painted; text() still returns the whole string.
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
  style()->drawItemText(&p, room, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                        isEnabled(), shown, foregroundRole());
}
