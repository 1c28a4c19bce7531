// A one-line label that never asks for more room than its layout gives it: a text too long for
// its width is shown cut with an ellipsis ("Store refused: slope outside 0..65534 - che…"),
// while text() (its value, and the accessible name) keeps the whole text. Its size hint does
// not follow the text, so a new text never makes the window lay itself out again; a label with a
// "longestText" property asks for the width of that text instead. A label with a "dotWhen"
// property shows a red dot ahead of any text that starts with it (a recording under way).
#pragma once
#include <QLabel>

class ElidingLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidingLabel(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Whether the text on show is cut.
  bool elided() const;
  // Whether the red dot is on show ahead of the text.
  bool showsDot() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int dotRoom() const;
  QRect textRoom() const;
};
