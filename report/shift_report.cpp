#include "report/shift_report.h"

#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QPdfWriter>
#include <QScreen>
#include <cerrno>

#include "platform/file_output.h"
#include "report/report_charts.h"
#include "report/report_pages.h"

namespace report {

namespace {

// A report is a file of its own: it replaces a regular file, never what a link points to,
// and is never poured into a pipe or a device where it could not be kept.
bool refusedTarget(const std::string& path, std::string* why) {
  if (path.empty()) {
    *why = "no file named";
    return true;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    *why = fileout::ReasonOf(errno);
    return true;
  }
  if (S_ISREG(st.st_mode)) return false;
  if (S_ISLNK(st.st_mode)) *why = "it is a symbolic link";
  else if (S_ISFIFO(st.st_mode)) *why = "it is a named pipe";
  else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) *why = "it is a device";
  else if (S_ISDIR(st.st_mode)) *why = "it is a folder";
  else *why = "it is not a regular file";
  return true;
}

// A chart drawn as vectors into `height` pixels of the page at the flow's line.
bool drawChart(PageFlow& flow, const spc::ShiftReport& r, bool means, double height) {
  if (!flow.reserve(height)) return false;
  QCustomPlot plot;
  plot.setAttribute(Qt::WA_DontShowOnScreen);
  if (means)
    DrawMeanChart(&plot, r);
  else
    DrawSpreadChart(&plot, r);
  QPainter* p = flow.painter();
  p->save();
  p->translate(0, flow.y());
  plot.toPainter(static_cast<QCPPainter*>(p), static_cast<int>(flow.width()),
                 static_cast<int>(height));
  p->restore();
  flow.advance(height + 6);
  return true;
}

QString violationsHeading(const spc::ShiftReport& r) {
  int minutes = 0;
  for (size_t i = 0; i < r.violations.size(); ++i)
    if (i == 0 || r.violations[i].minute != r.violations[i - 1].minute) ++minutes;
  return QStringLiteral("Rule violations: %1 at %2 minute(s)").arg(r.violations.size()).arg(minutes);
}

// The pages laid out at the screen's resolution, the one QCustomPlot measures its texts at, so
// that every font comes out at its point size (as the window's own PDF export does).
bool paint(QPdfWriter& writer, const spc::ShiftReport& r) {
  int dpi = 96;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    dpi = std::max(72, qRound(screen->logicalDotsPerInch()));
  writer.setResolution(dpi);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Portrait);
  writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  writer.setTitle(QStringLiteral("Shift report %1 %2")
                      .arg(QString::fromStdString(r.sensor), QString::fromStdString(r.shiftName)));
  writer.setCreator(QStringLiteral("ORVEX-Zevor"));
  QCPPainter painter;
  if (!painter.begin(&writer)) return false;
  PageFlow flow(&writer, &painter,
                QStringLiteral("ORVEX-Zevor shift report, sensor %1, %2 %3 \u2013 %4")
                    .arg(QString::fromStdString(r.sensor),
                         QString::fromStdString(r.shiftName),
                         QString::fromStdString(spc::LocalDateTime(r.from, r.utcOffset)),
                         QString::fromStdString(spc::LocalDateTime(r.to, r.utcOffset))));
  const double mm = dpi / 25.4;
  const bool drawn =
      DrawHeader(flow, r) &&
      DrawHeading(flow, QStringLiteral("Minute means (%1 chart)")
                            .arg(QString::fromLatin1(spc::ChartName(r.limits.kind)))) &&
      drawChart(flow, r, true, 82 * mm) &&
      DrawHeading(flow, r.limits.kind == spc::ChartKind::MeanRange
                            ? QStringLiteral("Minute ranges")
                            : QStringLiteral("Minute standard deviations s")) &&
      drawChart(flow, r, false, 52 * mm) &&
      DrawHeading(flow, r.shifts.empty()
                            ? QStringLiteral("Capability per hour and for the shift")
                            : QStringLiteral("Capability per hour, per shift and for the whole")) &&
      DrawCapabilityTable(flow, r) &&
      DrawHeading(flow, violationsHeading(r)) &&
      DrawViolationList(flow, r);
  return painter.end() && drawn && !flow.failed();
}

}  // namespace

bool WriteShiftReport(const spc::ShiftReport& report, const std::string& pdfPath,
                      std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "the report was not written to " + pdfPath + ": " + why;
    return false;
  };
  std::string why;
  if (refusedTarget(pdfPath, &why)) return fail(why);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return fail("drawing needs a QApplication (QT_QPA_PLATFORM=offscreen where there is no display)");
  // The whole document is made in memory first, so the file receives it whole or not at all.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return fail("no memory for the document");
  bool painted = false;
  {
    QPdfWriter writer(&buffer);  // the document is finished when the writer goes
    painted = paint(writer, report);
  }
  if (!painted || bytes.isEmpty()) return fail("the PDF could not be made");
  if (!fileout::WriteWholeFile(pdfPath, bytes.toStdString(), &why)) return fail(why);
  return true;
}

}  // namespace report
