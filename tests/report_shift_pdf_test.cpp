// The shift report's PDF as poppler reads it back: the header with units, the axis titles, the
// capability table, every violation to the last one (on later pages), and all of it inside
// the page at the fonts' point sizes; and the targets it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/spc.h"
#include "report/shift_report.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int64_t kDay = 1797465600;  // 2026-12-17 00:00:00 UTC
constexpr int kOffset = 3600;         // UTC+01:00
// Shift 2, 14:00 to 22:00 local.
constexpr int64_t kFrom = kDay + 13 * 3600, kTo = kDay + 21 * 3600;

// Eight hours of a line answering ten times a second-slot, six slots a minute (60 replies a
// minute: the s chart). The line is down from minute 200 to 219; minute 120 jumps by 3 px;
// minutes 400 to 459 drift 1 px high, which trips the rules at almost every minute.
std::vector<history::SecondRow> ShiftRows() {
  std::vector<history::SecondRow> rows;
  uint32_t seed = 12345;
  auto noise = [&seed] {  // roughly normal, sd about 1.5 px
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
      seed = seed * 1664525u + 1013904223u;
      sum += (seed >> 8) / double(1 << 24);
    }
    return (sum - 2.0) * 2.6;
  };
  for (int m = 0; m < 480; ++m) {
    if (m >= 200 && m < 220) continue;
    const double shift = m == 120 ? 3.0 : (m >= 400 && m < 460 ? 1.0 : 0.0);
    for (int slot = 0; slot < 6; ++slot) {
      history::SecondRow r;
      r.second = kFrom + 60 * m + 10 * slot;
      r.count = 10;
      r.min = 65535;
      double sum = 0;
      for (int i = 0; i < 10; ++i) {
        const uint16_t v = static_cast<uint16_t>(std::lround(500 + shift + noise()));
        r.min = std::min(r.min, v);
        r.max = std::max(r.max, v);
        sum += v;
        r.sumSquares += double(v) * v;
        r.inTolerance += std::abs(int(v) - 500) <= 10;
      }
      r.mean = sum / 10;
      r.setPoint = 500;
      r.tolerance = 10;
      rows.push_back(r);
    }
  }
  return rows;
}

spc::ShiftReport Report() {
  spc::ReportRequest request;
  request.sensor = "line 3";
  request.shiftName = "Shift 2";
  request.from = kFrom;
  request.to = kTo;
  request.utcOffset = kOffset;
  spc::ShiftReport r;
  std::string error;
  EXPECT_TRUE(spc::BuildShiftReport(ShiftRows(), request, &r, &error)) << error;
  return r;
}

struct Word {
  std::string text;
  double xMin, xMax, yMin, yMax;
};
struct Page {
  double width = 0, height = 0;
  std::vector<Word> words;
  std::string text;                // the words joined by spaces
  std::vector<std::string> lines;  // the words of each line of print, left to right
};

// Words whose middles lie within 3 points of each other form a line of print.
std::vector<std::string> LinesOf(std::vector<Word> words) {
  std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
    return a.yMin + a.yMax < b.yMin + b.yMax;
  });
  std::vector<std::vector<Word>> rows;
  for (const Word& w : words) {
    const double mid = (w.yMin + w.yMax) / 2;
    if (rows.empty() || mid - (rows.back()[0].yMin + rows.back()[0].yMax) / 2 > 3) rows.emplace_back();
    rows.back().push_back(w);
  }
  std::vector<std::string> lines;
  for (auto& row : rows) {
    std::sort(row.begin(), row.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
    std::string line;
    for (const Word& w : row) line += (line.empty() ? "" : " ") + w.text;
    lines.push_back(line);
  }
  return lines;
}

// The pages and their words as poppler's pdftotext places them, in points.
std::vector<Page> ReadPdf(const std::string& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-bbox"), QString::fromStdString(pdf), QStringLiteral("-")});
  std::vector<Page> pages;
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return pages;
  const std::string html = p.readAllStandardOutput().toStdString();
  const std::regex page(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::smatch m;
  std::string rest = html;
  while (std::regex_search(rest, m, page)) {
    Page pg;
    pg.width = std::stod(m[1]);
    pg.height = std::stod(m[2]);
    const std::string after = m.suffix();
    const size_t end = after.find("</page>");
    const std::string body = after.substr(0, end);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), word);
         it != std::sregex_iterator(); ++it) {
      std::string t = (*it)[5];
      for (auto [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"},
                              {"&gt;", ">"}, {"&quot;", "\""}})
        for (size_t at; (at = t.find(from)) != std::string::npos;) t.replace(at, from.size(), to);
      pg.words.push_back({t, std::stod((*it)[1]), std::stod((*it)[3]), std::stod((*it)[2]),
                          std::stod((*it)[4])});
      pg.text += t + " ";
    }
    pg.lines = LinesOf(pg.words);
    pages.push_back(pg);
    rest = end == std::string::npos ? "" : after.substr(end);
  }
  return pages;
}

bool Has(const std::string& text, const std::string& wanted) {
  return text.find(wanted) != std::string::npos;
}

// Whether a line of print on one of the pages begins with `start`.
bool HasLine(const std::vector<Page>& pages, const std::string& start) {
  for (const Page& p : pages)
    for (const std::string& line : p.lines)
      if (line.rfind(start, 0) == 0) return true;
  return false;
}

std::string Joined(const std::vector<Page>& pages) {
  std::string all;
  for (const Page& p : pages)
    for (const std::string& line : p.lines) all += line + "\n";
  return all;
}

TEST(ShiftReportPdf, HoldsHeaderChartsTableAndEveryViolationWithinThePages) {
  const spc::ShiftReport r = Report();
  ASSERT_EQ(r.limits.kind, spc::ChartKind::MeanStdDev);
  ASSERT_GT(r.violations.size(), 60u) << "the drifting hour fills more than a page";
  TempDir dir;
  std::string error;
  ASSERT_TRUE(report::WriteShiftReport(r, dir.file("shift.pdf"), &error)) << error;
  const std::vector<Page> pages = ReadPdf(dir.file("shift.pdf"));
  ASSERT_GE(pages.size(), 2u) << "pdftotext (poppler-utils) reads the pages";
  std::string all;
  for (const Page& p : pages) all += p.text;

  const std::string& first = pages[0].text;
  EXPECT_NEAR(pages[0].width, 595, 2) << "A4 portrait";
  EXPECT_NEAR(pages[0].height, 842, 2);
  for (const char* wanted :
       {"sensor line 3", "Shift 2: 2026-12-17 14:00 \u2013 2026-12-17 22:00 (UTC+01:00)",
        "Set point 500 px, tolerance 10 px (limits 490 \u2013 510 px)", "Control chart X-bar/s",
        "(s-bar/c4)", "Minute mean (px)", "Local time (UTC+01:00)",
        "Std. dev. s (px)", "Period", "Cpk", "Ppk"})
    EXPECT_TRUE(Has(first, wanted)) << wanted << "\nin: " << first;

  // The column heads, the hour with the line down for 20 minutes, and the shift's own row
  // with its figures.
  EXPECT_TRUE(HasLine(pages, "Period Minutes Replies (px) (px) Cp Cpk (px) Pp Ppk Note"))
      << Joined(pages);
  EXPECT_TRUE(HasLine(pages, "17:00\u201318:00 40 2400 ")) << Joined(pages);
  ASSERT_TRUE(r.whole.withinValid && r.whole.overallValid);
  auto fixed = [](double v, int places) { return QString::number(v, 'f', places).toStdString(); };
  const std::string whole = "Whole shift 460 27600 " + fixed(r.whole.mean, 2) + " " +
                            fixed(r.whole.sigmaWithin, 3) + " " + fixed(r.whole.cp, 2) + " " +
                            fixed(r.whole.cpk, 2) + " " + fixed(r.whole.sigmaOverall, 3) + " " +
                            fixed(r.whole.pp, 2) + " " + fixed(r.whole.ppk, 2);
  EXPECT_TRUE(HasLine(pages, whole)) << whole << "\nin:\n" << Joined(pages);

  // The jump at 16:00 local, and the last violation of the drifting hour, on a later page.
  EXPECT_TRUE(HasLine(pages, "2026-12-17 16:00 rule 1 above")) << Joined(pages);
  const spc::Violation& last = r.violations.back();
  EXPECT_EQ(last.minute, (kFrom + 459 * 60) / 60);
  EXPECT_TRUE(HasLine({pages.back()}, "2026-12-17 21:39 rules 1, 2, 3, 4 above"))
      << Joined({pages.back()});
  // A later page still says whose and which it is.
  EXPECT_TRUE(Has(pages.back().text, "sensor line 3, Shift 2 2026-12-17 14:00"))
      << pages.back().text;
  EXPECT_TRUE(Has(pages.back().text, "page " + std::to_string(pages.size()))) << pages.back().text;

  // Nothing outside the paper, and texts at their point sizes: no word taller than a 14-point
  // heading's line, the tick labels (numbers of the axes) some 8 points high.
  for (size_t i = 0; i < pages.size(); ++i)
    for (const Word& w : pages[i].words) {
      EXPECT_LE(w.xMax, pages[i].width - 30) << "page " << i + 1 << ": " << w.text;
      EXPECT_LE(w.yMax, pages[i].height - 30) << "page " << i + 1 << ": " << w.text;
      // (The vertical axis titles stand on end: their boxes are tall by nature.)
      if (w.xMax - w.xMin > w.yMax - w.yMin) {
        EXPECT_LT(w.yMax - w.yMin, 22) << w.text;
      }
    }
  double tick = 0;
  for (const Word& w : pages[0].words)
    if (std::regex_match(w.text, std::regex(R"(\d\d:\d\d)"))) tick = std::max(tick, w.yMax - w.yMin);
  EXPECT_GT(tick, 6);
  EXPECT_LT(tick, 13);
}

// With the shifts set, each shift the stretch touches gets its row below the hours, clipped to
// the stretch: here two empty hours of the early shift, then the late shift whole, whose
// figures are the stretch's own.
TEST(ShiftReportPdf, ListsEveryShiftTheStretchTouches) {
  const spc::ShiftReport base = Report();
  spc::ReportRequest request;
  request.sensor = "line 3";
  request.from = kFrom - 2 * 3600;
  request.to = kTo;
  request.utcOffset = kOffset;
  request.baseline = &base.limits;
  std::string error;
  ASSERT_TRUE(spc::ParseShifts("06:00,14:00,22:00", &request.shifts, &error)) << error;
  spc::ShiftReport r;
  ASSERT_TRUE(spc::BuildShiftReport(ShiftRows(), request, &r, &error)) << error;
  TempDir dir;
  ASSERT_TRUE(report::WriteShiftReport(r, dir.file("shifts.pdf"), &error)) << error;
  const std::vector<Page> pages = ReadPdf(dir.file("shifts.pdf"));
  ASSERT_FALSE(pages.empty()) << "pdftotext (poppler-utils) reads the pages";
  EXPECT_TRUE(Has(pages[0].text, "Capability per hour, per shift and for the whole"))
      << pages[0].text;
  EXPECT_TRUE(HasLine(pages, "Shift 1 12:00\u201314:00 0 0 \u2014")) << Joined(pages);
  auto fixed = [](double v, int places) { return QString::number(v, 'f', places).toStdString(); };
  const std::string late = "Shift 2 14:00\u201322:00 460 27600 " + fixed(base.whole.mean, 2) + " " +
                           fixed(base.whole.sigmaWithin, 3) + " " + fixed(base.whole.cp, 2) + " " +
                           fixed(base.whole.cpk, 2);
  EXPECT_TRUE(HasLine(pages, late)) << late << "\nin:\n" << Joined(pages);
}

// A report replaces a regular file and nothing else; a refused target is left as it was and
// no temporary file stays behind.
TEST(ShiftReportPdf, RefusesLinksPipesDevicesAndFolders) {
  const spc::ShiftReport r = Report();
  TempDir dir;
  WriteAll(dir.file("kept.txt"), "keep me");
  ASSERT_EQ(::symlink(dir.file("kept.txt").c_str(), dir.file("link.pdf").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe.pdf").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.pdf"));
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {dir.file("link.pdf"), "it is a symbolic link"},
      {dir.file("pipe.pdf"), "it is a named pipe"},
      {"/dev/null", "it is a device"},
      {dir.file("folder.pdf"), "it is a folder"},
      {dir.file("no-such-folder/shift.pdf"), "No such file or directory"},
      {"", "no file named"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(report::WriteShiftReport(r, c.path, &error)) << c.path;
    EXPECT_TRUE(Has(error, c.says)) << c.path << ": " << error;
  }
  EXPECT_EQ(ReadAll(dir.file("kept.txt")), "keep me");

  WriteAll(dir.file("old.pdf"), "old");
  std::string error;
  ASSERT_TRUE(report::WriteShiftReport(r, dir.file("old.pdf"), &error)) << error;
  EXPECT_EQ(ReadAll(dir.file("old.pdf")).substr(0, 5), "%PDF-");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("")))
    entries += e.path().filename().string()[0] == '.' ? 100 : 1;
  EXPECT_EQ(entries, 5) << "kept.txt, link, pipe, folder, old.pdf; no temporary file";
}

}  // namespace

namespace {

// A shift in which the line never answered, judged by an earlier baseline: the report still
// comes out, with dashes where there is nothing to show, rather than failing or drawing
// figures that were never measured.
TEST(ShiftReportPdf, AShiftWithoutRepliesIsReportedAsSuch) {
  const spc::ShiftReport judged = Report();
  spc::ReportRequest request;
  request.sensor = "line 3";
  request.shiftName = "Shift 3";
  request.from = kTo;
  request.to = kTo + 8 * 3600;
  request.utcOffset = kOffset;
  request.baseline = &judged.limits;
  spc::ShiftReport r;
  std::string error;
  ASSERT_TRUE(spc::BuildShiftReport(ShiftRows(), request, &r, &error)) << error;
  ASSERT_TRUE(r.subgroups.empty());
  TempDir dir;
  ASSERT_TRUE(report::WriteShiftReport(r, dir.file("empty.pdf"), &error)) << error;
  const std::vector<Page> pages = ReadPdf(dir.file("empty.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Has(pages[0].text, "Set point and tolerance: \u2014 (no replies in this stretch)"))
      << pages[0].text;
  EXPECT_TRUE(HasLine(pages, "22:00\u201323:00 0 0 \u2014 \u2014 \u2014 \u2014 \u2014 \u2014 \u2014 no replies"))
      << Joined(pages);
  EXPECT_TRUE(Has(pages[0].text, "No rule was violated.")) << pages[0].text;
}

}  // namespace
