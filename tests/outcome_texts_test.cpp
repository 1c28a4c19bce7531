// What the status line tells the user at the end of each operation, against the virtual
// sensor: saved and loaded files by name, a refused file's reason replaced by a later good
// load, a cancelled save, the stored threshold curve, the end of auto-power with its power,
// a port that cannot be opened by name, and texts shown as they are, never as rich text.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <string>

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "platform/serial.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/tool_fixture.h"

namespace {

class OutcomeTexts : public ToolFixture {
 public:
  using ToolFixture::sensor;

 protected:
  sim::Options sensorOptions() const override {
    sim::Options o = ToolFixture::sensorOptions();
    o.procedureMs = 300;  // the sensor's procedures end quickly
    return o;
  }

 public:
  std::string file(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
  std::string goodFile() const {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "1\n";
    return text;
  }
  void chooseFileTarget() { Change(pHandle, PANEL_RBTFile, 1); }
  QTemporaryDir dir;
};

// Each row acts as a user would and returns the text the status line must show afterwards.
struct TextCase {
  const char* name;
  std::function<std::string(OutcomeTexts&)> act;
};

class OutcomeTextTable : public OutcomeTexts, public ::testing::WithParamInterface<TextCase> {};

TEST_P(OutcomeTextTable, TheStatusLineSaysWhatHappened) {
  const std::string expected = GetParam().act(*this);
  EXPECT_EQ(StatusLine(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutcomeTextTable,
    ::testing::Values(
        TextCase{"SavedFileIsNamed",
                 [](OutcomeTexts& t) {
                   t.chooseFileTarget();
                   PushFileSelectAnswer(2, t.file("line4.dat"));
                   Click(pHandle, PANEL_BTNSend);
                   return std::string("Parameter file saved: line4.dat");
                 }},
        TextCase{"RefusedOverwriteSaysNothingWasWritten",
                 [](OutcomeTexts& t) {
                   t.chooseFileTarget();
                   t.write("old.dat", "keep\n");
                   PushFileSelectAnswer(1, t.file("old.dat"));
                   PushConfirmAnswer(0);
                   Click(pHandle, PANEL_BTNSend);
                   return std::string("Save cancelled - file not written!");
                 }},
        TextCase{"CancelledSaveDialogSaysNothingWasWritten",
                 [](OutcomeTexts& t) {
                   t.chooseFileTarget();
                   PushFileSelectAnswer(0, "");
                   Click(pHandle, PANEL_BTNSend);
                   return std::string("Save cancelled - file not written!");
                 }},
        TextCase{"GoodLoadAfterARefusedFileIsNamedAndReplacesTheReason",
                 [](OutcomeTexts& t) {
                   t.chooseFileTarget();
                   t.write("bad.dat", "abc\n");
                   PushFileSelectAnswer(1, t.file("bad.dat"));
                   Click(pHandle, PANEL_BTNGet);
                   EXPECT_EQ(StatusLine(), "Parameter file not read - line 1 is not a number!");
                   t.write("good.cfg", t.goodFile());
                   PushFileSelectAnswer(1, t.file("good.cfg"));
                   Click(pHandle, PANEL_BTNGet);
                   return std::string("Parameter file loaded: good.cfg");
                 }},
        TextCase{"StoringTheThresholdCurveSaysItWasStored",
                 [](OutcomeTexts&) {
                   Click(pPara2, PARA2_CBTNSaveThreshold);
                   return std::string("Threshold curve stored in sensor!");
                 }},
        TextCase{"AutoPowerEndsWithTheNewPower",
                 [](OutcomeTexts&) {
                   PushConfirmAnswer(1);
                   SimulateCtrlEvent(pPara2, PARA2_CBTNAutoPower, EVENT_COMMIT);
                   EXPECT_EQ(act_flag, 0) << "the watch ended by itself";
                   return "Auto-power finished - new laser power: " + std::to_string(dynpow);
                 }},
        TextCase{"APortThatCannotBeOpenedIsNamed",
                 [](OutcomeTexts& t) {
                   SetComPortList({t.sensor->slavePath(), "/dev/orvex-none"});
                   InsertListItem(pHandle, PANEL_DropDCom, -1, "COM2", 2);
                   Change(pHandle, PANEL_DropDCom, 2, EVENT_COMMIT);
                   return std::string(
                       "Cannot open port - COM2 /dev/orvex-none (No such file or directory)");
                 }},
        TextCase{"APortNumberWithoutDeviceIsNamed",
                 [](OutcomeTexts& t) {
                   SetComPortList({t.sensor->slavePath()});
                   InsertListItem(pHandle, PANEL_DropDCom, -1, "COM7", 7);
                   Change(pHandle, PANEL_DropDCom, 7, EVENT_COMMIT);
                   return std::string("Invalid port number - COM7");
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A firmware text that begins with a tag is shown with its tag, not rendered.
TEST_F(OutcomeTexts, TheStatusLineShowsPlainTextOnly) {
  auto* label = qobject_cast<QLabel*>(CtrlWidget(pHandle, PANEL_TXTStatus));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  ShowText("<b>FW 2.20</b>");
  EXPECT_EQ(StatusLine(), "<b>FW 2.20</b>");
}

}  // namespace
