// Every number on screen is what the sensor reported: "—" before it has reported a value,
// the readings greyed with their age once no reply comes, and a port that has gone said so
// plainly on the badge, in the message history and over the strip chart.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QListWidget>
#include <QWidget>
#include <qcustomplot.h>

#include <regex>
#include <string>

#include "app/state_badges.h"
#include "app/status_line.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

using HonestReadings = ToolFixture;

const std::string kNoValue = "\xE2\x80\x94";  // "—"

std::string shown(int panel, int control) {
  return CtrlWidget(panel, control)->property("text").toString().toStdString();
}

std::string text(int panel, int control) {
  char t[256] = "";
  GetCtrlVal(panel, control, t, sizeof t);
  return t;
}

std::string name(int panel, int control) {
  return CtrlWidget(panel, control)->objectName().toStdString();
}

struct Reading {
  int* panel;
  int control;
};
const Reading kLiveReadings[] = {
    {&pHandle, PANEL_NUMMvalue}, {&pHandle, PANEL_NUMMvalue2}, {&pHandle, PANEL_NUMMicron},
    {&pHandle, PANEL_NUMLedge},  {&pHandle, PANEL_NUMRedge},   {&pHandle, PANEL_NUMAnaMax},
    {&pHandle, PANEL_NUMAnaMin},
};
const Reading kStatistics[] = {
    {&pHandle, PANEL_NUMStatMin},    {&pHandle, PANEL_NUMStatMax}, {&pHandle, PANEL_NUMStatMean},
    {&pHandle, PANEL_NUMStatStdDev}, {&pHandle, PANEL_NUMStatInTol}, {&pHandle, PANEL_NUMStatCp},
    {&pHandle, PANEL_NUMStatCpk},
};
const Reading kCalibration[] = {
    {&pCalib, CALIB_NUMMvalueStep1}, {&pCalib, CALIB_NUMMvalueStep2},
    {&pCalib, CALIB_NUMFitSlope},    {&pCalib, CALIB_NUMFitOffset},
};

// Guards the mended fault: values the sensor had not measured showed as "0 px", the
// statistics of no value as 0, the calibration's second object and the fit before one as 0.
TEST_F(HonestReadings, ValuesNotYetMeasuredShowADash) {
  for (const auto* group : {&kLiveReadings, &kStatistics})
    for (const Reading& r : *group) {
      EXPECT_EQ(shown(*r.panel, r.control), kNoValue) << name(*r.panel, r.control);
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(CtrlWidget(*r.panel, r.control));
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->text(QAccessible::Value).toStdString(), kNoValue) << name(*r.panel, r.control);
    }
  for (const Reading& r : kCalibration)
    EXPECT_EQ(shown(*r.panel, r.control), kNoValue) << name(*r.panel, r.control);
  EXPECT_EQ(shown(pHandle, PANEL_NUMStatCount), "0") << "no value counted is a count";
  EXPECT_EQ(shown(pHandle, PANEL_NUMTolerance), std::to_string(parameter[10]))
      << "the tolerance came with the pages read at the start";

  RunLoopUntilCounted(3);
  for (const auto* group : {&kLiveReadings, &kStatistics})
    for (const Reading& r : *group)
      EXPECT_NE(shown(*r.panel, r.control), kNoValue) << name(*r.panel, r.control);
  EXPECT_EQ(shown(pHandle, PANEL_NUMMvalue), std::to_string(Mvalue));
  EXPECT_EQ(shown(pCalib, CALIB_NUMMvalueStep2), kNoValue) << "no step took a value";

  Click(pHandle, PANEL_BTNStatReset);
  for (const Reading& r : kStatistics)
    EXPECT_EQ(shown(*r.panel, r.control), kNoValue) << "after a reset: " << name(*r.panel, r.control);
}

bool anyPixelIs(QWidget* w, QColor colour) {
  const QImage image = w->grab().toImage();
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (QColor(image.pixel(x, y)) == colour) return true;
  return false;
}

std::string stripNote() {
  QCustomPlot* plot = CtrlPlot(pHandle, PANEL_STRIPRaw);
  for (int i = 0; i < plot->itemCount(); ++i)
    if (auto* t = qobject_cast<QCPItemText*>(plot->item(i)); t && t->visible())
      return t->text().toStdString();
  return "";
}

// Guards the mended fault: with the port gone, the badge still named the sensor, the history's
// entry was no warning, the readings looked live and the chart still ended at "now".
TEST_F(HonestReadings, APortGoneIsPlainAndTheReadingsSayHowOldTheyAre) {
  const std::regex aged("Measured values - last reply [0-9]+ s ago");
  RunLoopUntilCounted(3);
  // Stopped: the readings are the last reply's.
  ASSERT_TRUE(PumpUntil([] { return Dimmed(pHandle, PANEL_NUMMvalue); }, 5.0));
  EXPECT_TRUE(std::regex_match(text(pHandle, PANEL_GRPValues), aged)) << text(pHandle, PANEL_GRPValues);

  bool liveWhileRunning = false;
  std::string valuesTitle;
  const int before = RepliesKept();
  LoopDriver driver([&] {
    if (RepliesKept() < before + 3) return false;  // polling, past the loop's first request
    RefreshStateBadges();
    liveWhileRunning = !Dimmed(pHandle, PANEL_NUMMvalue);
    valuesTitle = text(pHandle, PANEL_GRPValues);
    sensor->stop();  // the sensor's end of the line closes
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed()) << "the loop ended because its port went away";
  EXPECT_TRUE(liveWhileRunning);
  EXPECT_EQ(valuesTitle, "Measured values");

  const std::string gone = "COM1 " + sensor->slavePath() + " has gone: waiting for it to come back";
  ASSERT_TRUE(PumpUntil([&] { return StatusLine() == gone; }, 5.0)) << StatusLine();
  ASSERT_TRUE(PumpUntil([&] {
    return text(pHandle, PANEL_BADGELine) == "Line: " + sensor->slavePath() + " gone, waiting";
  }, 5.0)) << text(pHandle, PANEL_BADGELine);
  EXPECT_TRUE(anyPixelIs(CtrlWidget(pHandle, PANEL_BADGELine), QColor(0xFF, 0xBF, 0x00)))
      << "the badge is amber";

  const status::History& history = MessageHistory();
  ASSERT_GT(history.size(), 0u);
  int entry = -1;
  for (size_t i = 0; i < history.size(); ++i)
    if (history.at(i).text == gone) entry = static_cast<int>(i);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(history.at(static_cast<size_t>(entry)).level, status::Level::Warning);
  auto* list = qobject_cast<QListWidget*>(CtrlWidget(pHandle, PANEL_LISTMessages));
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->item(entry)->icon().isNull()) << "a warning has its icon";

  for (const Reading& r : kLiveReadings) {
    EXPECT_TRUE(Dimmed(*r.panel, r.control)) << name(*r.panel, r.control);
    EXPECT_NE(shown(*r.panel, r.control), kNoValue) << "the last reply's values stay readable";
  }
  // The age counts on while the port is away.
  const std::regex older("Measured values - last reply [1-9][0-9]* s ago");
  ASSERT_TRUE(PumpUntil([&] { return std::regex_match(text(pHandle, PANEL_GRPValues), older); }, 5.0))
      << text(pHandle, PANEL_GRPValues);
  EXPECT_EQ(CtrlPlot(pHandle, PANEL_STRIPRaw)->xAxis->label().toStdString(),
            "Time before the newest reply (s)");
  EXPECT_TRUE(std::regex_match(stripNote(), std::regex("no reply for [0-9]+ s"))) << stripNote();
}

}  // namespace
