// A read-only numeric display for values that change with every reply of the sensor. It holds
// the exact value it was given and shows it rounded to its decimals, right-aligned in a white
// box. It paints itself in one pass and places the glyphs of its digits straight from the font,
// with no text layout: a read-only spin box shapes its text on every set and paints a line
// edit, a frame and the box behind it. A new value is readable at once (the "value" and "text"
// properties, and through QAccessible as an indicator whose value is the shown number); the
// repaint follows at a frame boundary, at most ten times a second: digits that change more
// often than that cannot be read, and each repaint of each box costs processor time.
// A number wider than the box is drawn narrower, never cut: every digit stays on show.
// Given NaN it holds no value: it shows "—" without its unit until a number is given (a
// reading the sensor has not sent yet is not a 0); read back, it gives 0 within its range.
#pragma once
#include <QElapsedTimer>
#include <QRawFont>
#include <QTimer>
#include <QWidget>

class NumericIndicator : public QWidget {
  Q_OBJECT
  // Set by the layout file.
  Q_PROPERTY(double value READ value WRITE setValue)
  Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
  Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
  Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
  // The unit shown after the number ("px", "µm", "%"); not part of text or value.
  Q_PROPERTY(QString suffix READ suffix WRITE setSuffix)
  // The value as shown, rounded to the decimals ("704", "33.254157"), or "—" with no value.
  Q_PROPERTY(QString text READ text)

 public:
  explicit NumericIndicator(QWidget* parent = nullptr);

  double value() const { return m_value; }
  // False while it shows "—" (given NaN, or never given a number since it was cleared).
  bool hasValue() const { return m_hasValue; }
  // Keeps v within minimum..maximum; without decimals the fraction is dropped, as a whole-number
  // box does. Repaints only when the shown text changes.
  void setValue(double v);
  double minimum() const { return m_min; }
  void setMinimum(double v);
  double maximum() const { return m_max; }
  void setMaximum(double v);
  int decimals() const { return m_decimals; }
  void setDecimals(int d);
  QString text() const { return m_shown; }
  QString suffix() const { return m_suffix; }
  void setSuffix(const QString& suffix);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void refreshText();
  void prepareGlyphs();

  QTimer m_repaint;  // single-shot, to the frame boundary of the next repaint
  QElapsedTimer m_painted;  // since the last paint

  double m_value = 0;
  bool m_hasValue = true;
  double m_min = 0;
  double m_max = 99;
  int m_decimals = 0;
  QString m_shown;
  QString m_suffix;
  // The glyphs a number is made of ("0123456789-."), looked up once per font.
  static constexpr int kChars = 12;
  QRawFont m_raw;
  quint32 m_glyph[kChars] = {};
  qreal m_advance[kChars] = {};
  bool m_glyphsReady = false;
};
