// Readings and labels: the tolerance reading follows a Get and a file load, Teach names the set
// point it taught, every parameter control says what its word does, check boxes keep their
// labels, and the compare and traffic windows close with a button and with Esc.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <fstream>
#include <string>

#include "app/page_switch.h"
#include "app/status_line.h"
#include "app/traffic_view.h"
#include "params/compare_view.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

using ReadingsAndLabels = ToolFixture;

unsigned short tolerance() { return CtrlValue<unsigned short>(pHandle, PANEL_NUMTolerance); }

// Guards the mended fault: the reading kept a typed tolerance that neither the panel nor the
// sensor held.
TEST_F(ReadingsAndLabels, TheToleranceReadingFollowsAFileLoadAndAGet) {
  Change(pPara1, PARA1_NEDITTolerance, static_cast<unsigned short>(333));
  ASSERT_EQ(tolerance(), parameter[10]) << "a typed tolerance is not the sensor's";

  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("tol.dat")).toStdString();
  {
    std::ofstream file(path);
    for (int page = 0; page < 2; ++page)
      for (size_t k = 0; k < Page(page).size(); ++k)
        file << (page == 0 && k == 7 ? 120 : Page(page)[k]) << "\n";  // word 10: tolerance
  }
  Change(pHandle, PANEL_RBTFile, 1);
  PushFileSelectAnswer(1, path);
  Click(pHandle, PANEL_BTNGet);
  ASSERT_EQ(StatusLine(), "Parameter file loaded: tol.dat");
  EXPECT_EQ(tolerance(), 120);
  EXPECT_EQ(CtrlValue<unsigned short>(pPara1, PARA1_NEDITTolerance), 120);

  Change(pPara1, PARA1_NEDITTolerance, static_cast<unsigned short>(333));
  Change(pHandle, PANEL_RBTRam, 1);
  Click(pHandle, PANEL_BTNGet);
  EXPECT_EQ(tolerance(), parameter[10]) << "the sensor's tolerance after a Get";
  EXPECT_NE(tolerance(), 333);
}

std::string toleranceLabel() {
  char t[64] = "";
  GetCtrlVal(pPara1, PARA1_LBLTol, t, sizeof t);
  return t;
}

// Guards the mended fault: typing 33 without sending made the Tolerance reading show 33 px
// while the sensor's RAM held 100. The reading keeps the sensor's; the edit is marked unsent
// until a Send has put it into the sensor.
TEST_F(ReadingsAndLabels, ATypedToleranceIsMarkedUnsentAndNeverShownAsTheSensors) {
  const unsigned short held = parameter[10];
  const unsigned short typed = held == 33 ? 34 : 33;
  ASSERT_EQ(toleranceLabel(), "Tolerance");
  Change(pPara1, PARA1_NEDITTolerance, typed);
  EXPECT_EQ(tolerance(), held);
  EXPECT_EQ(toleranceLabel(), "Tolerance (unsent)");

  RunLoopUntilCounted(3);
  EXPECT_EQ(tolerance(), held) << "the replies carry the sensor's tolerance";
  EXPECT_EQ(toleranceLabel(), "Tolerance (unsent)");

  Change(pHandle, PANEL_RBTRam, 1);
  Click(pHandle, PANEL_BTNSend);
  ASSERT_EQ(StatusLine(), "RAM: parameters written and verified!");
  EXPECT_EQ(tolerance(), typed) << "the sensor holds it now";
  EXPECT_EQ(toleranceLabel(), "Tolerance");
}

// Guards the mended fault: the Offset box showed 187692.308 as "87692.308".
TEST_F(ReadingsAndLabels, AFitResultShowsEveryDigit) {
  QWidget* box = CtrlWidget(pCalib, CALIB_NUMFitOffset);
  ShowPage(3);
  SetCtrlVal(pCalib, CALIB_NUMFitOffset, 187692.308);
  EXPECT_EQ(box->property("text").toString(), QStringLiteral("187692.308"));
  const QImage shown = box->grab().toImage();
  const QColor base = box->palette().color(QPalette::Base);
  int leftInk = -1;
  for (int x = 1; x < shown.width() - 1 && leftInk < 0; ++x)
    for (int y = 2; y < shown.height() - 2; ++y)
      if (QColor(shown.pixel(x, y)) != base) {
        leftInk = x;
        break;
      }
  EXPECT_GE(leftInk, 3) << "the first digit reaches the box's left edge: it is cut";
}

TEST_F(ReadingsAndLabels, TeachNamesTheSetPointItTaught) {
  Click(pHandle, PANEL_ButtonTeach);
  const std::string expected = "Set point taught: " + std::to_string(parameter[9]) + " px";
  EXPECT_EQ(StatusLine(), expected);
  EXPECT_EQ(CtrlValue<unsigned short>(pHandle, PANEL_NUMSetpoint), parameter[9]);
}

// Switch P5/P14, Value P11, Selection P12/P16 and the rest say what their word does.
TEST_F(ReadingsAndLabels, EveryParameterControlSaysWhatItsWordDoes) {
  const struct {
    int* panel;
    int control;
    const char* word;
  } rows[] = {
      {&pPara1, PARA1_BINSWSetting5, "parameter word 5"},   {&pPara1, PARA1_BINSWSetting14, "parameter word 14"},
      {&pPara1, PARA1_NUMSetting11, "parameter word 11"},   {&pPara1, PARA1_RINGSetting12, "parameter word 12"},
      {&pPara1, PARA1_RINGSetting16, "parameter word 16"},  {&pPara1, PARA1_RINGMode, "parameter word 6"},
      {&pPara1, PARA1_RINGAnalogMode, "parameter word 13"}, {&pPara1, PARA1_NEDITTolerance, "parameter word 10"},
      {&pPara2, PARA2_NUMLaserPower, "parameter word 3"},   {&pPara2, PARA2_SLIDEVideoThreshold, "parameter word 4"},
      {&pPara2, PARA2_BINSWGain, "parameter word 15"},      {&pPara2, PARA2_BINSWThresholdSource, "parameter word 17"},
      {&pHandle, PANEL_NUMSetpoint, "parameter word 9"},    {&pHandle, PANEL_NEDITEdgeLeft, "parameter word 7"},
      {&pHandle, PANEL_NEDITEdgeRight, "parameter word 8"}, {&pCalib, CALIB_NUMSlope, "parameter words 30-31"},
      {&pCalib, CALIB_NUMOffset, "parameter words 32-33"},
  };
  for (const auto& r : rows) {
    const std::string tip = CtrlWidget(*r.panel, r.control)->toolTip().toStdString();
    SCOPED_TRACE(CtrlWidget(*r.panel, r.control)->objectName().toStdString());
    EXPECT_NE(tip.find(r.word), std::string::npos) << tip;
  }
  EXPECT_FALSE(CtrlWidget(pHandle, PANEL_NUMMvalue2)->toolTip().isEmpty()) << "Value (mirror)";
  EXPECT_FALSE(CtrlWidget(pHandle, PANEL_TOGGBTN_Para1)->toolTip().isEmpty());
  EXPECT_FALSE(CtrlWidget(pHandle, PANEL_TOGGBTN_Para2)->toolTip().isEmpty());
}

// Guards the mended fault: "[ ] Whole range" was shown while the whole range was on screen.
TEST_F(ReadingsAndLabels, CheckBoxesKeepTheirLabels) {
  const struct {
    int* panel;
    int control;
  } boxes[] = {{&pHandle, PANEL_BINSWStripZoom},
               {&pPara1, PARA1_BINSWSetting5},
               {&pPara1, PARA1_BINSWSetting14},
               {&pPara2, PARA2_BINSWThresholdSource}};
  for (const auto& b : boxes) {
    auto* box = qobject_cast<QAbstractButton*>(CtrlWidget(*b.panel, b.control));
    ASSERT_NE(box, nullptr);
    const QString label = box->text();
    for (int v : {1, 0, 1}) {
      Change(*b.panel, b.control, v, EVENT_COMMIT);
      EXPECT_EQ(box->text(), label) << box->objectName().toStdString();
    }
  }
}

TEST_F(ReadingsAndLabels, SecondaryWindowsCloseWithAButtonAndWithEsc) {
  const int compare = ComparePanel();
  const int traffic = TrafficPanel();
  for (int panel : {compare, traffic}) {
    SCOPED_TRACE(PanelWidget(panel)->windowTitle().toStdString());
    const int close = panel == compare ? CompareCloseCtrl() : TRAFFIC_BTNTrafficClose;
    DisplayPanel(panel);
    ASSERT_TRUE(PanelVisible(panel));
    Click(panel, close);
    EXPECT_FALSE(PanelVisible(panel)) << "Close";
    DisplayPanel(panel);
    QWidget* window = PanelWidget(panel);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return !PanelVisible(panel); }, 2.0)) << "Esc";
  }
  // The traffic view shows one whole frame line: time, direction, order and 36 bytes in hex.
  auto* box = qobject_cast<QPlainTextEdit*>(CtrlWidget(traffic, TRAFFIC_TEXTTraffic));
  ASSERT_NE(box, nullptr);
  const QString line = QStringLiteral("%1  tx  %2  %3")
                           .arg(12345.678901, 12, 'f', 6)
                           .arg(QStringLiteral("read RAM page"), -16)
                           .arg(QString(QStringLiteral("aa ")).repeated(36));
  EXPECT_GE(box->viewport()->width(), QFontMetrics(box->font()).horizontalAdvance(line));
}

}  // namespace
