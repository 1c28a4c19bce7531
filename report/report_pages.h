// The shift report laid out on A4 pages: blocks go down the page and a block that does not fit
// starts the next page (the table repeats its heading there). Internal to the report library.
#pragma once
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include "core/spc.h"

namespace report {

class PageFlow {
 public:
  // `footer` goes at the foot of every page, followed by the page's number.
  PageFlow(QPdfWriter* writer, QPainter* painter, const QString& footer);
  double width() const { return m_width; }
  double y() const { return m_y; }
  // Room for `height` below the current line, on a new page if need be; false when the
  // writer could not start one.
  bool reserve(double height);
  // Whether `height` fits below the current line on this page (always at a page's top).
  bool fits(double height) const { return m_y + height <= m_height || m_y == 0; }
  void advance(double height) { m_y += height; }
  QPainter* painter() { return m_painter; }
  bool failed() const { return m_failed; }

 private:
  void drawFooter();

  QPdfWriter* m_writer;
  QPainter* m_painter;
  double m_width, m_height;
  double m_y = 0;
  QString m_footer;
  int m_page = 1;
  bool m_failed = false;
};

// Each draws its part at the flow's line and moves it on; false when a page could not begin.
bool DrawHeader(PageFlow& flow, const spc::ShiftReport& r);
bool DrawHeading(PageFlow& flow, const QString& text);
bool DrawCapabilityTable(PageFlow& flow, const spc::ShiftReport& r);
bool DrawViolationList(PageFlow& flow, const spc::ShiftReport& r);

// "12.35" with `decimals`, or the dash of a value that does not exist.
QString Number(bool valid, double value, int decimals);

}  // namespace report
