// Recording and export in the window, through the save dialog's scripted answers, against the
// virtual sensor through its pseudo-terminal: the Record toggle's CSV of every run-loop reply,
// the strip chart's history as CSV, and the graph on show as PNG or PDF.
#include <gtest/gtest.h>

#include <QImage>
#include <qcustomplot.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/live_stats.h"
#include "monitor/record_export.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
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
  EXPECT_EQ(LinesOf(ReadAll(path)), std::vector<std::string>{"sample,upper,lower,set_point,measured,output"});

  runFor(110);
  PushFileSelectAnswer(1, path);
  PushConfirmAnswer(1);
  Click(pHandle, PANEL_BTNExportStrip);
  // Every measured sample of the last minute (the history shown), and nothing else.
  const std::vector<std::string> lines = LinesOf(ReadAll(path));
  ASSERT_EQ(lines.size(), static_cast<size_t>(RepliesKept()) + 1);
  EXPECT_GE(RepliesKept(), 110);
  const std::vector<std::string> oldest = FieldsOf(lines[1]);
  ASSERT_EQ(oldest.size(), 6u);
  EXPECT_EQ(oldest[0], "1");
  EXPECT_NE(oldest[2], "0") << "a lower limit is at least 1";
  const std::vector<std::string> newest = FieldsOf(lines.back());
  ASSERT_EQ(newest.size(), 6u);
  EXPECT_EQ(newest[0], std::to_string(RepliesKept()));
  EXPECT_EQ(newest[3], std::to_string(parameter[9]));
  EXPECT_EQ(newest[4], std::to_string(Mvalue));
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
  EXPECT_NE(note.find("set point 512"), std::string::npos) << note;
  EXPECT_NE(note.find("tolerance 21"), std::string::npos) << note;
}

}  // namespace
