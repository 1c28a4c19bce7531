// A one-line label that never asks for more room than its layout gives it: a text too long for
// its width is shown cut with an ellipsis ("Store refused: slope outside 0..65534 - che…"),
// while text() (its value, and the accessible name) keeps the whole text. Its size hint does
// not follow the text, so a new text never makes the window lay itself out again.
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

 protected:
  void paintEvent(QPaintEvent*) override;
};
