/*
 * Paints a read-only number box. The setters clamp and round the value, and refreshText formats
 * it. Only when the shown string changes does refreshText start the single-shot m_repaint timer
 * and send an accessibility value event; the timer's update leads to paintEvent. paintEvent draws
 * the frame and unit, then places the digits as a glyph run from the glyph indexes and advances
 * cached by prepareGlyphs, and falls back to drawText for any other text or font. m_painted,
 * restarted at each paint, keeps repaints about kRepaintMs apart.
 */
#include "platform/widgets/numeric_indicator.h"

#include <QAccessible>
#include <QEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

#include "platform/frame_clock.h"
#include "platform/widgets/numeric_indicator_accessible.h"

namespace {
constexpr int kPadding = 4;  // between the text and the right edge
constexpr int kRepaintMs = 100;  // the least time between two paints of a new value
const QString kNumberChars = QStringLiteral("0123456789-.");
// Shown when no value is held; it is not in kNumberChars, so it is always drawn by the drawText
// path.
const QString kNoValue = QStringLiteral("\u2014");
}  // namespace

NumericIndicator::NumericIndicator(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted here: nothing behind the box needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  InstallIndicatorAccessibility();
  m_repaint.setSingleShot(true);
  m_repaint.setTimerType(Qt::PreciseTimer);  // the frame boundaries of all views coincide
  connect(&m_repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  // m_shown starts empty, so this formats "0" and starts the first repaint.
  refreshText();
}

void NumericIndicator::setValue(double v) {
  // NaN marks no value; the stored number becomes 0 clamped into range, which is what value() then
  // returns.
  m_hasValue = !std::isnan(v);
  if (!m_hasValue) v = 0.0;
  // std::clamp needs m_min <= m_max; setMinimum and setMaximum keep this by moving the other
  // bound.
  v = std::clamp(v, m_min, m_max);
  if (m_decimals == 0) v = std::trunc(v);
  m_value = v;
  refreshText();
}

void NumericIndicator::setSuffix(const QString& suffix) {
  m_suffix = suffix;
  updateGeometry();
  update();
}

void NumericIndicator::setMinimum(double v) {
  m_min = v;
  m_max = std::max(m_max, v);
  // Re-applies the current value, or NaN when there is none, so it is clamped to the new range
  // without losing the no-value state.
  setValue(m_hasValue ? m_value : std::nan(""));
}

void NumericIndicator::setMaximum(double v) {
  m_max = v;
  m_min = std::min(m_min, v);
  setValue(m_hasValue ? m_value : std::nan(""));
}

void NumericIndicator::setDecimals(int d) {
  // At most 15 decimals; negative counts become 0.
  m_decimals = std::clamp(d, 0, 15);
  setValue(m_hasValue ? m_value : std::nan(""));
}

void NumericIndicator::refreshText() {
  QString shown = m_hasValue ? QString::number(m_value, 'f', m_decimals) : kNoValue;
  // A small negative value rounds to zero: shown without its sign.
  if (shown.startsWith(QLatin1Char('-')) && QString(shown).remove(QLatin1Char('0')) == QLatin1String("-."))
    shown.remove(0, 1);
  else if (shown == QLatin1String("-0"))
    shown = QStringLiteral("0");
  // An unchanged text means nothing to repaint or announce: with one decimal, 3.41 followed by
  // 3.44 both show "3.4".
  if (shown == m_shown) return;
  m_shown = shown;
  // While the timer runs, the paint it leads to shows the newest m_shown anyway, so further
  // changes within the wait cost nothing.
  if (!m_repaint.isActive()) {
    // The wait is what is left of kRepaintMs since the last paint: painted 30 ms ago gives 70 ms,
    // and never painted or painted over 100 ms ago gives 0. MsToFrameAfter turns this into the
    // timer's delay.
    const qint64 since = m_painted.isValid() ? m_painted.elapsed() : kRepaintMs;
    m_repaint.start(MsToFrameAfter(static_cast<int>(std::max<qint64>(0, kRepaintMs - since))));
  }
  if (QAccessible::isActive()) {
    // The number announced is parsed from the shown text, so it carries the on-screen rounding,
    // not m_value.
    QAccessibleValueChangeEvent changed(this, m_hasValue ? QVariant(m_shown.toDouble()) : QVariant());
    QAccessible::updateAccessibility(&changed);
  }
}

QSize NumericIndicator::sizeHint() const {
  const QFontMetrics fm(font());
  const int unit = m_suffix.isEmpty() ? 0 : fm.horizontalAdvance(QLatin1Char(' ') + m_suffix);
  // Eight digit widths plus padding on both sides, plus a space and the unit when a suffix is set.
  return {fm.horizontalAdvance(QStringLiteral("0")) * 8 + 2 * kPadding + unit, fm.height() + 6};
}

void NumericIndicator::changeEvent(QEvent* e) {
  // Glyph indexes and advances belong to the font, so a new font makes the next paint look them up
  // again.
  if (e->type() == QEvent::FontChange) m_glyphsReady = false;
  if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange ||
      e->type() == QEvent::PaletteChange)
    update();
  QWidget::changeEvent(e);
}

void NumericIndicator::prepareGlyphs() {
  m_raw = QRawFont::fromFont(font());
  const QList<quint32> glyphs = m_raw.isValid() ? m_raw.glyphIndexesForString(kNumberChars) : QList<quint32>();
  // All 12 characters must map to glyphs. Otherwise m_raw is made invalid, and paintEvent then
  // draws with drawText.
  if (glyphs.size() == kChars) {
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
    for (int i = 0; i < kChars; ++i) {
      m_glyph[i] = glyphs[i];
      m_advance[i] = advances.value(i).x();
    }
  } else {
    m_raw = QRawFont();
  }
  m_glyphsReady = true;
}

void NumericIndicator::paintEvent(QPaintEvent*) {
  // Restarted here so refreshText measures the next wait from this paint.
  m_painted.start();
  QPainter p(this);
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  const QRect box = rect();
  // Plain fills only: the raster engine fills a rectangle far faster than it strokes one.
  const QColor frame = palette().color(group, QPalette::Window).darker(150);
  // The inside is filled with Base, and four one-pixel strips in the darkened Window colour make
  // the frame.
  p.fillRect(box.adjusted(1, 1, -1, -1), palette().color(group, QPalette::Base));
  p.fillRect(QRect(0, 0, box.width(), 1), frame);
  p.fillRect(QRect(0, box.height() - 1, box.width(), 1), frame);
  p.fillRect(QRect(0, 1, 1, box.height() - 2), frame);
  p.fillRect(QRect(box.width() - 1, 1, 1, box.height() - 2), frame);
  p.setPen(palette().color(group, QPalette::Text));
  // Keeps the number and unit inside the frame.
  p.setClipRect(box.adjusted(1, 1, -1, -1));
  if (!m_glyphsReady) prepareGlyphs();
  // The unit stands at the right edge; the number ends before it.
  int right = box.width() - kPadding;
  // The unit is drawn only with a value, so "—" stands alone.
  if (!m_suffix.isEmpty() && m_hasValue) {
    const QFontMetrics fm(font());
    const int unitWidth = fm.horizontalAdvance(m_suffix);
    p.setFont(font());
    p.drawText(QRect(right - unitWidth, 0, unitWidth, box.height()), Qt::AlignRight | Qt::AlignVCenter,
               m_suffix);
    right -= unitWidth + fm.horizontalAdvance(QLatin1Char(' '));
  }
  // The width from the left padding to where the number must end, at least 1, so the scale below
  // never divides by zero or turns negative.
  const int room = std::max(1, right - kPadding);

  // Digits do not kern: each glyph stands one advance after the one before.
  QVarLengthArray<quint32, 24> glyphs;
  QVarLengthArray<QPointF, 24> positions;
  qreal x = 0;
  // An invalid raw font sends any text to the drawText path.
  bool allKnown = m_raw.isValid();
  for (QChar ch : m_shown) {
    const int k = kNumberChars.indexOf(ch);
    if (k < 0) {
      allKnown = false;
      break;
    }
    glyphs.append(m_glyph[k]);
    positions.append(QPointF(x, 0));
    x += m_advance[k];
  }
  if (!allKnown) {  // not a plain number, or a font without these glyphs
    p.setFont(font());
    p.drawText(QRect(kPadding, 0, room, box.height()), Qt::AlignRight | Qt::AlignVCenter, m_shown);
    return;
  }
  QGlyphRun run;
  run.setRawFont(m_raw);
  run.setRawData(glyphs.constData(), positions.constData(), glyphs.size());
  // Centres the font's ascent plus descent in the box height; the baseline lies one ascent below
  // the top of that band.
  const qreal baseline = (box.height() - (m_raw.ascent() + m_raw.descent())) / 2.0 + m_raw.ascent();
  if (x > room) {
    // Narrower digits rather than lost ones: "187692.308" must not show as "87692.308".
    p.translate(kPadding, 0);
    // Squeezes horizontally only, by room/x: a run 120 pixels wide in 80 pixels of room is drawn
    // at two thirds width from the left padding.
    p.scale(room / x, 1.0);
    p.drawGlyphRun(QPointF(0, baseline), run);
    return;
  }
  // When it fits, the run ends at right, so the number is right-aligned just before the unit.
  p.drawGlyphRun(QPointF(right - x, baseline), run);
}
