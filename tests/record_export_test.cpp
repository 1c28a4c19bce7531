// Recording and export in the window, through the save dialog's scripted answers, against the
// virtual sensor through its pseudo-terminal: the Record toggle's CSV of every run-loop reply,
// the strip chart's history as CSV, and the graph on show as PNG or PDF.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <qcustomplot.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/live_stats.h"
#include "monitor/record_export.h"
#include "monitor/video_view.h"
#include "platform/file_output.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "platform/timing.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_fixture.h"

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::vector<std::string> FieldsOf(const std::string& line) {
  std::vector<std::string> f;
  std::istringstream in(line);
  for (std::string s; std::getline(in, s, ',');) f.push_back(s);
  return f;
}

class RecordExport : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    ASSERT_EQ(startResult, 0);
    Click(pHandle, PANEL_BTNStatReset);
  }
  void runFor(int replies) { RunLoopUntilCounted(replies); }
  void record(int on) { Change(pHandle, PANEL_TOGGBTN_Record, on, EVENT_COMMIT); }
  TempDir dir;
};

TEST_F(RecordExport, RecordWritesEveryReplyOfTheRunUntilSwitchedOff) {
  const std::string path = dir.file("run.csv");
  PushFileSelectAnswer(2, path);
  record(1);
  EXPECT_EQ(StatusLine(), "Recording to run.csv");
  runFor(12);
  const long long replies = LiveStats().count();
  record(0);

  const std::vector<std::string> lines = LinesOf(ReadAll(path));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "time,seconds,left_edge,right_edge,edges,measured,micrometres,set_point,tolerance,in_tolerance");
  EXPECT_EQ(static_cast<long long>(lines.size()) - 1, replies);
  EXPECT_EQ(FieldsOf(lines.back())[5], std::to_string(Mvalue)) << "the last row is the last reply";
  EXPECT_EQ(StatusLine(), "Recorded " + std::to_string(replies) + " rows to run.csv");

  // Switched off, a further run adds nothing.
  runFor(static_cast<int>(replies) + 3);
  EXPECT_EQ(LinesOf(ReadAll(path)).size(), lines.size());
}

struct RecordRefusal {
  const char* name;
  int dialogResult;  // 0 cancelled, 2 a new file
  const char* file;  // in the test's folder
  const char* status;
};

TEST_F(RecordExport, RecordWithoutAFileSwitchesItselfOff) {
  const RecordRefusal cases[] = {
      {"cancelled dialog", 0, "", "Recording cancelled - no file written!"},
      {"folder that does not exist", 2, "missing/run.csv",
       "Cannot write run.csv! (No such file or directory)"},
  };
  for (const RecordRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    PushFileSelectAnswer(c.dialogResult, *c.file ? dir.file(c.file) : "");
    record(1);
    EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_TOGGBTN_Record, -1), 0);
    EXPECT_EQ(StatusLine(), c.status);
  }
}

TEST_F(RecordExport, StripChartHistoryExportsItsSamplesOldestFirst) {
  const std::string path = dir.file("chart.csv");
  PushFileSelectAnswer(2, path);
  Click(pHandle, PANEL_BTNExportStrip);
  // Nothing drawn yet: the header alone.
  const std::string header =
      "sample,time,seconds_before_newest,upper_px,lower_px,set_point_px,measured_px,output_px";
  EXPECT_EQ(LinesOf(ReadAll(path)), std::vector<std::string>{header});

  runFor(110);
  PushFileSelectAnswer(1, path);
  PushConfirmAnswer(1);
  Click(pHandle, PANEL_BTNExportStrip);
  // Every measured sample of the last minute (the history shown), and nothing else.
  const std::vector<std::string> lines = LinesOf(ReadAll(path));
  ASSERT_EQ(lines.size(), static_cast<size_t>(RepliesKept()) + 1);
  EXPECT_GE(RepliesKept(), 110);
  EXPECT_EQ(lines[0], header);
  const std::vector<std::string> oldest = FieldsOf(lines[1]);
  ASSERT_EQ(oldest.size(), 8u);
  EXPECT_EQ(oldest[0], "1");
  EXPECT_NE(oldest[4], "0") << "a lower limit is at least 1";
  const std::vector<std::string> newest = FieldsOf(lines.back());
  ASSERT_EQ(newest.size(), 8u);
  EXPECT_EQ(newest[0], std::to_string(RepliesKept()));
  EXPECT_EQ(newest[5], std::to_string(parameter[9]));
  EXPECT_EQ(newest[6], std::to_string(Mvalue));
  // Each row says when: ISO time, and seconds before the newest, counting down to 0.
  const std::regex iso(R"(^20\d\d-\d\d-\d\dT\d\d:\d\d:\d\d\.\d\d\dZ$)");
  EXPECT_TRUE(std::regex_match(oldest[1], iso)) << oldest[1];
  EXPECT_TRUE(std::regex_match(newest[1], iso)) << newest[1];
  EXPECT_LT(oldest[1], newest[1]);
  EXPECT_GT(std::stod(oldest[2]), 0.0);
  EXPECT_EQ(newest[2], "0.000");
  EXPECT_EQ(StatusLine(), "Strip chart saved to chart.csv");

  // An existing file whose overwrite is declined stays as it was.
  const std::string before = ReadAll(path);
  runFor(static_cast<int>(LiveStats().count()) + 5);
  PushFileSelectAnswer(1, path);
  PushConfirmAnswer(0);
  Click(pHandle, PANEL_BTNExportStrip);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(StatusLine(), "Export cancelled - no file written!");
}

struct GraphFile {
  const char* name;
  const char* file;
  const char* magic;  // the file's first bytes
};

TEST_F(RecordExport, SaveGraphWritesThePictureInTheChosenFormat) {
  runFor(5);  // the strip chart is on show
  const GraphFile cases[] = {
      {"png by extension", "chart.png", "\x89PNG"},
      {"pdf by extension", "chart.pdf", "%PDF"},
      {"upper-case pdf", "CHART.PDF", "%PDF"},
  };
  for (const GraphFile& c : cases) {
    SCOPED_TRACE(c.name);
    PushFileSelectAnswer(2, dir.file(c.file));
    Click(pHandle, PANEL_BTNSaveGraph);
    EXPECT_EQ(LastFileSelectPopup().text, "ORVEXchart.png");
    EXPECT_EQ(ReadAll(dir.file(c.file)).substr(0, std::string(c.magic).size()), c.magic);
    EXPECT_EQ(StatusLine(), std::string("Graph saved to ") + c.file);
  }
  PushFileSelectAnswer(2, dir.file("missing/chart.png"));
  Click(pHandle, PANEL_BTNSaveGraph);
  EXPECT_EQ(StatusLine(), "Cannot write chart.png! (No such file or directory)");
}

// A saved graph says what it is: a caption above the chart with the title, and a note with the
// time, the sensor, the set point and the tolerance; the PDF is one A4 landscape page.
TEST_F(RecordExport, SavedGraphsCarryTheirCaptionAndThePdfIsAnA4LandscapePage) {
  runFor(5);
  QCustomPlot* plot = CtrlPlot(pHandle, PANEL_STRIPRaw);
  PushFileSelectAnswer(2, dir.file("chart.png"));
  Click(pHandle, PANEL_BTNSaveGraph);
  const QImage picture(QString::fromStdString(dir.file("chart.png")));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), plot->width());
  ASSERT_GT(picture.height(), plot->height() + 30) << "room for the caption";
  // The caption holds text: pixels in the text colour above the chart.
  const QRgb text = plot->palette().color(QPalette::Text).rgb();
  int inked = 0;
  for (int y = 0; y < picture.height() - plot->height(); ++y)
    for (int x = 0; x < picture.width(); ++x) inked += picture.pixel(x, y) == text;
  EXPECT_GT(inked, 100);

  PushFileSelectAnswer(2, dir.file("chart.pdf"));
  Click(pHandle, PANEL_BTNSaveGraph);
  const std::string pdf = ReadAll(dir.file("chart.pdf"));
  // A4 landscape in points: 842 by 595.
  const size_t box = pdf.find("/MediaBox");
  ASSERT_NE(box, std::string::npos);
  EXPECT_TRUE(std::regex_search(pdf.substr(box, 60), std::regex(R"(^/MediaBox \[0 0 84[12]\S* 59[45])")))
      << pdf.substr(box, 60);
  EXPECT_NE(pdf.find("/Title"), std::string::npos);

  // The note: when, which sensor, set point and tolerance.
  parameter[9] = 512;
  parameter[10] = 21;
  const std::string note = SavedGraphNote();
  EXPECT_TRUE(std::regex_search(note, std::regex(R"(^20\d\d-\d\d-\d\d \d\d:\d\d:\d\d )"))) << note;
  EXPECT_NE(note.find("sensor orvex-b"), std::string::npos) << note;
  EXPECT_NE(note.find("set point 512 px, tolerance 21 px"), std::string::npos) << note;
}

// One word of a PDF as pdftotext places it, in points from the page's top left.
struct PdfWord {
  std::string text;
  double top, bottom;
};

// The PDF's page size and words, read by poppler's pdftotext.
std::vector<PdfWord> PdfWords(const std::string& pdf, double* pageHeight) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QString::fromStdString(pdf),
                                        QStringLiteral("-")});
  std::vector<PdfWord> words;
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return words;
  const std::string html = p.readAllStandardOutput().toStdString();
  std::smatch m;
  if (std::regex_search(html, m, std::regex(R"re(<page width="[\d.]+" height="([\d.]+)")re")))
    *pageHeight = std::stod(m[1]);
  const std::regex word(
      R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator();
       ++it)
    words.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
  return words;
}

// The saved PDF's page as a picture for the docs (scripts/screenshots.sh): poppler draws it.
TEST_F(RecordExport, DISABLED_PdfPageAsPicture) {
  // Ten seconds of polling on the 10 s history: the chart is full from edge to edge.
  SetCtrlVal(pHandle, PANEL_RINGStripHistory, 0);
  SimulateCtrlEvent(pHandle, PANEL_RINGStripHistory, EVENT_COMMIT);
  const double until = Timer() + 11.0;
  LoopDriver driver([&] {
    if (Timer() < until) return false;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, 30.0);
  Click(pHandle, PANEL_BTNRun);
  PushFileSelectAnswer(2, dir.file("chart.pdf"));
  Click(pHandle, PANEL_BTNSaveGraph);
  ASSERT_EQ(StatusLine(), "Graph saved to chart.pdf");
  QProcess p;
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
           QStringLiteral("-singlefile"), QString::fromStdString(dir.file("chart.pdf")),
           QStringLiteral(ORVEX_SOURCE_DIR "/docs/strip-chart-pdf")});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
}

// Guards the mended fault: the PDF's tick labels were four times too large, the axis titles
// were missing and the lower 45 % of the page was blank. The page now holds the header with
// units, both axis titles, tick labels at their point size, and the chart down to its foot.
TEST_F(RecordExport, ThePdfPageHoldsTheHeaderWithUnitsAxisTitlesAndTheChartOverTheWholePage) {
  runFor(5);
  PushFileSelectAnswer(2, dir.file("chart.pdf"));
  Click(pHandle, PANEL_BTNSaveGraph);
  ASSERT_EQ(StatusLine(), "Graph saved to chart.pdf");
  double pageHeight = 0;
  const std::vector<PdfWord> words = PdfWords(dir.file("chart.pdf"), &pageHeight);
  ASSERT_FALSE(words.empty()) << "pdftotext (poppler-utils) reads the page";
  ASSERT_GT(pageHeight, 590);
  std::string text;
  for (const PdfWord& w : words) text += w.text + " ";
  for (const char* wanted : {"ORVEX-Zevor strip chart", "px, tolerance", "Measured value"})
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
  // Once the run has stopped the axis counts back from the newest reply, as soon as the
  // badges have noticed; either title is whole.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Time before (now|the newest reply) \(s\))")))
      << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(set point \d+ px, tolerance \d+ px)"))) << text;
  double lowest = 0, tallestNumber = 0;
  for (const PdfWord& w : words) {
    lowest = std::max(lowest, w.bottom);
    if (std::regex_match(w.text, std::regex(R"(-?\d+)")))
      tallestNumber = std::max(tallestNumber, w.bottom - w.top);
  }
  // 8-point tick labels: a line of text some 10 points high, not 40.
  EXPECT_GT(tallestNumber, 4.0);
  EXPECT_LT(tallestNumber, 14.0);
  EXPECT_GT(lowest, 0.85 * pageHeight) << "the chart reaches down the page";
}

// Guards the mended fault: in the video loop the export wrote the hidden strip chart. The
// curves on show go out instead, with their positions, in the graph's own units.
TEST_F(RecordExport, ExportInTheVideoLoopWritesTheVideoCurveOnShow) {
  std::vector<uint16_t> signal(256);
  std::string said;
  LoopDriver driver([&] {
    if (!VideoLineShown()) return false;
    signal.clear();
    // The red curve as the graph holds it.
    QCustomPlot* plot = CtrlPlot(pHandle, PANEL_GRAPHVideo);
    if (!plot || plot->graphCount() == 0) return false;
    const auto data = plot->graph(0)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
      signal.push_back(static_cast<uint16_t>(it->value));
    PushFileSelectAnswer(2, dir.file("video.csv"));
    Click(pHandle, PANEL_BTNExportStrip);
    said = StatusLine();
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, 30.0);
  Click(pHandle, PANEL_BTNVideo);
  ASSERT_FALSE(driver.safetyStopUsed());
  EXPECT_EQ(LastFileSelectPopup().text, "ORVEXvideo.csv");
  EXPECT_EQ(said, "Video curve saved to video.csv");
  const std::vector<std::string> lines = LinesOf(ReadAll(dir.file("video.csv")));
  ASSERT_EQ(lines.size(), 257u);
  EXPECT_EQ(lines[0], "point,position_px,video_counts,threshold_counts");
  const std::vector<std::string> first = FieldsOf(lines[1]), last = FieldsOf(lines[256]);
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(last.size(), 4u);
  EXPECT_EQ(first[1], "0");
  EXPECT_EQ(last[0], "256");
  EXPECT_EQ(last[1], std::to_string(static_cast<int>(xArray[255])));
  const std::vector<uint16_t> line = ShownThresholdLine();
  ASSERT_EQ(signal.size(), 256u);
  int sameSignal = 0;
  for (int i = 0; i < 256; ++i) {
    const std::vector<std::string> f = FieldsOf(lines[static_cast<size_t>(i) + 1]);
    sameSignal += f[2] == std::to_string(signal[static_cast<size_t>(i)]);
    EXPECT_EQ(f[3], std::to_string(line[static_cast<size_t>(i)])) << "point " << i + 1;
  }
  EXPECT_EQ(sameSignal, 256) << "the video line on show";
}

// Guards the mended fault: a disk that filled under the page cache took every write and the
// recording said so only some 16 s later, when the data reached it. The recording puts its
// rows on the disk every half second, so the failure stops it while the run goes on.
TEST_F(RecordExport, AFailureOnTheWayToTheDiskStopsTheRecordingWhileTheRunGoesOn) {
  PushFileSelectAnswer(2, dir.file("run.csv"));
  record(1);
  ASSERT_EQ(CtrlValue<int>(pHandle, PANEL_TOGGBTN_Record, -1), 1);
  std::vector<std::string> texts;
  StatusTexts seen([&](const std::string& t) { texts.push_back(t); });
  bool injected = false;
  LoopDriver driver([&] {
    if (!injected) {
      if (LiveStats().count() < 5) return false;
      fileout::FailNextSyncsForTest(1, ENOSPC);
      injected = true;
      return false;
    }
    if (CtrlValue<int>(pHandle, PANEL_TOGGBTN_Record, -1) == 1) return false;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, 30.0);
  Click(pHandle, PANEL_BTNRun);
  fileout::FailNextSyncsForTest(0, 0);
  ASSERT_FALSE(driver.safetyStopUsed()) << "the failure went unnoticed while recording";
  EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_TOGGBTN_Record, -1), 0);
  const bool said = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    return t.rfind("Recording to run.csv failed after ", 0) == 0 &&
           t.find("(No space left on device)") != std::string::npos;
  });
  EXPECT_TRUE(said) << (texts.empty() ? "" : texts.back());
}

}  // namespace
