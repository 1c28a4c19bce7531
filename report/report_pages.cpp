/*
 * Lays the report's text parts down PDF pages through PageFlow, a cursor holding the current y on
 * the page, the usable height above the footer, and the page number. Every part follows the same
 * steps: measure its text with heightOf on the painter's device, reserve that height (which may
 * start a page and draw its footer), draw at flow.y(), then advance. Each Draw function returns
 * false once a page could not be started; from then on every reserve fails too, so callers chain
 * them with && and stop at the first failure. Number renders a value, or the dash for one that
 * does not exist.
 */
#include "report/report_pages.h"

#include <QApplication>
#include <QFontMetricsF>
#include <cmath>

namespace report {

namespace {

// This dash stands in every cell and text whose value does not exist.
const QString kDash = QStringLiteral("\u2014");

QFont fontOf(double points, bool bold = false) {
  QFont f = QApplication::font();
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// Height of `text` wrapped to `width` in `font` on the page's own device.
double heightOf(QPainter* p, const QFont& font, const QString& text, double width) {
  // Measuring on the painter's device gives heights in the writer's pixels at its resolution. The
  // 1e6-high rectangle leaves only the width to limit the wrapping.
  const QFontMetricsF m(font, p->device());
  return m.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

// One paragraph, wrapped; moves the flow past it.
bool paragraph(PageFlow& flow, const QFont& font, const QString& text, double after = 0) {
  QPainter* p = flow.painter();
  const double h = heightOf(p, font, text, flow.width());
  // Reserving before any drawing means a failed page start leaves nothing half drawn.
  if (!flow.reserve(h)) return false;
  p->setFont(font);
  p->setPen(Qt::black);
  p->drawText(QRectF(0, flow.y(), flow.width(), h), Qt::TextWordWrap | Qt::AlignLeft, text);
  // The spacing after the text is not reserved; the next reserve takes it into account.
  flow.advance(h + after);
  return true;
}

QString local(int64_t second, int offset) {
  return QString::fromStdString(spc::LocalDateTime(second, offset));
}
// Drops the first 11 characters of LocalDateTime's text and keeps the rest, for the table's time
// spans.
QString clock(int64_t second, int offset) { return local(second, offset).mid(11); }

}  // namespace

QString Number(bool valid, double value, int decimals) {
  // Invalid, infinite and NaN values all become the dash; Number(true, 3.14159, 3) gives "3.142".
  return valid && std::isfinite(value) ? QString::number(value, 'f', decimals) : kDash;
}

PageFlow::PageFlow(QPdfWriter* writer, QPainter* painter, const QString& footer)
    : m_writer(writer), m_painter(painter), m_footer(footer) {
  // The paint rectangle lies inside the margins, in device pixels at the writer's resolution.
  const QRect page = writer->pageLayout().paintRectPixels(writer->resolution());
  m_width = page.width();
  // The foot line of each page is kept clear of the content.
  m_height = page.height() - 2 * heightOf(painter, fontOf(7.5), QStringLiteral("X"), 100);
  // The first page's footer is drawn here, so the painter must already be active on the writer.
  drawFooter();
}

void PageFlow::drawFooter() {
  const QFont f = fontOf(7.5);
  const double h = heightOf(m_painter, f, QStringLiteral("X"), 100);
  // The footer sits at the paint rectangle's real bottom, below m_height, in the strip the
  // constructor kept free.
  const double bottom = m_writer->pageLayout().paintRectPixels(m_writer->resolution()).height();
  m_painter->setFont(f);
  m_painter->setPen(QColor(90, 90, 90));
  const QRectF line(0, bottom - h, m_width, h);
  m_painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_footer);
  // The number comes from m_page, so reserve increments it before calling here.
  m_painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("page %1").arg(m_page));
}

bool PageFlow::reserve(double height) {
  if (m_failed) return false;
  // At the top of a page any height is accepted, so a block taller than a page is drawn once and
  // runs over rather than opening empty pages forever.
  if (m_y + height <= m_height || m_y == 0) return true;
  if (!m_writer->newPage()) {
    // The failure is kept: every later reserve returns false without trying the writer again.
    m_failed = true;
    return false;
  }
  m_y = 0;
  ++m_page;
  drawFooter();
  return true;
}

bool DrawHeader(PageFlow& flow, const spc::ShiftReport& r) {
  // An empty shift name is shown as "Report".
  const QString shift = r.shiftName.empty() ? QStringLiteral("Report")
                                            : QString::fromStdString(r.shiftName);
  if (!paragraph(flow, fontOf(14, true),
                 QStringLiteral("ORVEX-Zevor shift report \u2014 sensor %1")
                     .arg(QString::fromStdString(r.sensor)), 4))
    return false;
  const QString when = QStringLiteral("%1: %2 \u2013 %3 (%4)")
                           .arg(shift, local(r.from, r.utcOffset), local(r.to, r.utcOffset),
                                QString::fromStdString(spc::OffsetText(r.utcOffset)));
  QString limits = kDash;
  if (r.hasLimits)
    limits = QStringLiteral("Set point %1 px, tolerance %2 px (limits %3 \u2013 %4 px)%5")
                 .arg(r.setPoint)
                 .arg(r.tolerance)
                 .arg(int(r.setPoint) - int(r.tolerance))
                 .arg(int(r.setPoint) + int(r.tolerance))
                 .arg(r.limitsChanged ? QStringLiteral("; they changed during the shift, the newest are shown")
                                      : QString());
  else
    limits = QStringLiteral("Set point and tolerance: %1 (no replies in this stretch)").arg(kDash);
  const spc::Limits& l = r.limits;
  const QString chart =
      QStringLiteral("Control chart %1, limits from the baseline %2 \u2013 %3 (%4 minutes, "
                     "typically %5 replies a minute): centre %6 px, sigma within %7 px (%8)")
          .arg(QString::fromLatin1(spc::ChartName(l.kind)), local(l.from, r.utcOffset),
               local(l.to, r.utcOffset))
          .arg(l.minutes)
          .arg(l.nominalN)
          .arg(l.centre, 0, 'f', 2)
          .arg(l.sigma, 0, 'f', 3)
          .arg(QString::fromLatin1(spc::SigmaName(l.kind)));
  const QFont body = fontOf(9);
  // The && chain stops at the first paragraph that could not get a page.
  return paragraph(flow, fontOf(10, true), when, 2) && paragraph(flow, body, limits, 2) &&
         paragraph(flow, body, chart, 8);
}

bool DrawHeading(PageFlow& flow, const QString& text) {
  // A heading is never left alone at the foot of a page: room for two lines after it.
  const QFont f = fontOf(11, true);
  const double h = heightOf(flow.painter(), f, text, flow.width());
  // Reserving the heading together with two 9-point lines moves it to the next page along with its
  // content; the paragraph's own reserve then always fits.
  if (!flow.reserve(h + 2 * heightOf(flow.painter(), fontOf(9), QStringLiteral("X"), 100)))
    return false;
  return paragraph(flow, f, text, 3);
}

bool DrawCapabilityTable(PageFlow& flow, const spc::ShiftReport& r) {
  const QStringList heads = {QStringLiteral("Period"), QStringLiteral("Minutes"),
                             QStringLiteral("Replies"), QStringLiteral("Mean\n(px)"),
                             QStringLiteral("\u03c3 within\n(px)"), QStringLiteral("Cp"),
                             QStringLiteral("Cpk"), QStringLiteral("\u03c3 overall\n(px)"),
                             QStringLiteral("Pp"), QStringLiteral("Ppk"), QStringLiteral("Note")};
  // Shares of the width; the note takes what is left. The period holds a shift's name and times.
  const double shares[] = {0.165, 0.08, 0.08, 0.075, 0.085, 0.05, 0.05, 0.09, 0.05, 0.05};
  // The x vector holds the 12 column edges: 0, ten running sums of the shares, then the full
  // width. The shares add up to 0.775, which leaves 22.5 % for the note.
  std::vector<double> x{0};
  for (double s : shares) x.push_back(x.back() + s * flow.width());
  x.push_back(flow.width());
  QPainter* p = flow.painter();
  const QFont head = fontOf(8, true), cell = fontOf(8), cellBold = fontOf(8, true);

  // A row is as tall as its tallest wrapped cell, measured 4 px narrower than its column, plus 2
  // px above and below.
  auto heightOfRow = [&](const QStringList& texts, const QFont& font) {
    double h = 0;
    for (int i = 0; i < texts.size(); ++i)
      h = std::max(h, heightOf(p, font, texts[i], x[i + 1] - x[i] - 4));
    return h + 4;
  };
  // Text columns to the left, numbers to the right; a line under the row.
  // The heads stand on the line under them, whether of one line or two.
  auto cells = [&](const QStringList& texts, const QFont& font, double h, bool rule) {
    p->setFont(font);
    p->setPen(Qt::black);
    // The check compares addresses, so only the heads list itself gets bottom alignment, and a
    // copy of it would not.
    const Qt::Alignment vertical = &texts == &heads ? Qt::AlignBottom : Qt::AlignVCenter;
    for (int i = 0; i < texts.size(); ++i) {
      const Qt::Alignment align = (i == 0 || i == texts.size() - 1) ? Qt::AlignLeft : Qt::AlignRight;
      p->drawText(QRectF(x[i] + 2, flow.y() + 2, x[i + 1] - x[i] - 4, h - 4),
                  Qt::TextWordWrap | align | vertical, texts[i]);
    }
    // A rule is a black 1-px line, and other rows get a thin grey separator.
    p->setPen(QPen(rule ? Qt::black : QColor(190, 190, 190), rule ? 1.0 : 0.5));
    p->drawLine(QPointF(0, flow.y() + h), QPointF(flow.width(), flow.y() + h));
    flow.advance(h);
  };
  auto row = [&](const QStringList& texts, const QFont& font, bool rule) {
    const double h = heightOfRow(texts, font);
    // Fit is tested before reserve, because reserve hides whether it started a page; the heads are
    // redrawn only when it did.
    const bool pageBreak = !flow.fits(h);
    if (!flow.reserve(h)) return false;
    // A row that begins a page has the column heads above it again.
    if (pageBreak) cells(heads, head, heightOfRow(heads, head), true);
    cells(texts, font, h, rule);
    return true;
  };
  auto values = [&](const QString& period, const spc::Capability& c) {
    // The mean needs at least one reply, and each index pair is gated by its own validity flag.
    // The note column carries c.none as it is.
    return QStringList{period,
                       QString::number(c.minutes),
                       QString::number(c.n),
                       Number(c.n > 0, c.mean, 2),
                       Number(c.withinValid, c.sigmaWithin, 3),
                       Number(c.withinValid, c.cp, 2),
                       Number(c.withinValid, c.cpk, 2),
                       Number(c.overallValid, c.sigmaOverall, 3),
                       Number(c.overallValid, c.pp, 2),
                       Number(c.overallValid, c.ppk, 2),
                       QString::fromStdString(c.none)};
  };
  auto span = [&](const spc::Capability& c) {
    return clock(c.from, r.utcOffset) + QStringLiteral("\u2013") + clock(c.to, r.utcOffset);
  };
  if (!row(heads, head, true)) return false;
  // The hours, then each shift the stretch touches (clipped to it) below a rule.
  for (size_t i = 0; i < r.hours.size(); ++i)
    if (!row(values(span(r.hours[i]), r.hours[i]), cell,
             i + 1 == r.hours.size() && !r.shifts.empty()))
      return false;
  // Shift rows never get the black rule. The last hour row gets it only when shift rows follow,
  // which parts the two groups.
  for (const spc::Capability& c : r.shifts)
    if (!row(values(QString::fromStdString(c.name) + QLatin1Char(' ') + span(c), c), cell, false))
      return false;
  // The whole-shift row stands out in bold above a black rule.
  if (!row(values(QStringLiteral("Whole shift"), r.whole), cellBold, true)) return false;
  const QString note =
      QStringLiteral("Cp and Cpk use sigma within minutes (%1), what the line can hold while its "
                     "mean stays put; Pp and Ppk use sigma overall from every reply, drift "
                     "between minutes included. Limits: set point \u00b1 tolerance. An index "
                     "needs %2 minutes of two or more replies, one set point and tolerance, and "
                     "some spread; otherwise %3.")
          .arg(QString::fromLatin1(spc::SigmaName(r.limits.kind)))
          .arg(spc::kMinCapabilityMinutes)
          .arg(kDash);
  // This 3 px gap is not reserved; the note's own reserve takes it into account.
  flow.advance(3);
  return paragraph(flow, fontOf(8), note, 8);
}

bool DrawViolationList(PageFlow& flow, const spc::ShiftReport& r) {
  // With no violations, a single sentence replaces both the rule legend and the list.
  if (r.violations.empty())
    return paragraph(flow, fontOf(9), QStringLiteral("No rule was violated."));
  QString rules;
  for (int rule = 1; rule <= 4; ++rule)
    rules += QStringLiteral("Rule %1: %2. ").arg(rule).arg(QString::fromLatin1(spc::RuleText(rule)));
  if (!paragraph(flow, fontOf(8), rules.trimmed(), 4)) return false;
  // One line per minute: a point that completes several patterns names them together.
  const QFont f = fontOf(8.5);
  // The inner loop advances i over every violation of the same minute, so one minute's entries
  // must be adjacent. For example, minutes 5, 5 and 7 with rules 1, 4 and 2 give "rules 1, 4" and
  // "rule 2". The side, mean and z come from the first violation of the group.
  for (size_t i = 0; i < r.violations.size();) {
    const spc::Violation& v = r.violations[i];
    QStringList numbers;
    for (; i < r.violations.size() && r.violations[i].minute == v.minute; ++i)
      numbers << QString::number(r.violations[i].rule);
    const QString line =
        QStringLiteral("%1  %2 %3 %4 \u2014 mean %5 px, %6 sigma of the mean")
            .arg(local(v.minute * 60, r.utcOffset),
                 numbers.size() > 1 ? QStringLiteral("rules") : QStringLiteral("rule"),
                 numbers.join(QStringLiteral(", ")), QString::fromLatin1(spc::SideText(v.side)))
            .arg(v.mean, 0, 'f', 2)
            .arg(QString::asprintf("%+.1f", v.z));
    if (!paragraph(flow, f, line, 1)) return false;
  }
  return true;
}

}  // namespace report
