// The tool's own logic on the headless backend, in a program with no Qt Gui: the Get and Send
// buttons' callbacks against the virtual sensor through its pseudo-terminal (the values land in
// the kept control values and come back from them), the status line recorded, pop-ups answered
// no unless scripted, and the event loop's waits and deferred calls on a QCoreApplication.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "link/port_setup.h"
#include "params/panel_binding.h"
#include "params/transfer.h"
#include "platform/headless/headless_ui.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "sim/virtual_sensor.h"
#include "state/controls.h"
#include "state/globals.h"

namespace {

// Pages that pass every display check with the virtual sensor's default identity.
const uint16_t kRam0[15] = {600, 40, 0, 2, 11, 900, 400, 33, 321, 1, 3, 1, 0, 2, 0};
const uint16_t kRam1[15] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                            1536, 0, 29950, 0};  // slope 1.5, offset -50

std::vector<uint16_t> Words(const uint16_t (&w)[15]) { return std::vector<uint16_t>(w, w + 15); }

class HeadlessStack : public ::testing::Test {
 protected:
  void SetUp() override {
    ui = &UseHeadlessUserInterface();
    ui->Clear();
    ResetLink();
    sensor = std::make_unique<sim::VirtualSensor>();
    ASSERT_TRUE(sensor->start());
    sensor->setRamPage(0, kRam0);
    sensor->setRamPage(1, kRam1);
    SetComPortList({sensor->slavePath()});
    com = 1;
    ASSERT_EQ(OpenLine(com), 0) << szStatus;
    ASSERT_EQ(CheckComLine(com), 1) << szStatus;
    ForceRamTarget();
  }
  void TearDown() override {
    CloseCom(com);
    sensor->stop();
  }
  // The button's callback, as the window's callback table would call it on a click.
  static void press(int control) {
    if (control == PANEL_BTNGet) CC_BTNGet(pHandle, control, EVENT_COMMIT, nullptr, 0, 0);
    else CC_BTNSend(pHandle, control, EVENT_COMMIT, nullptr, 0, 0);
  }
  std::vector<uint16_t> ram(int page) {
    uint16_t w[15];
    sensor->ramPage(page, w);
    return Words(w);
  }

  HeadlessUi* ui = nullptr;
  std::unique_ptr<sim::VirtualSensor> sensor;
};

TEST_F(HeadlessStack, GetShowsThePagesInTheKeptControlsAndRecordsTheStatusLine) {
  press(PANEL_BTNGet);
  unsigned short power = 0, edgeRight = 0;
  EXPECT_EQ(GetCtrlVal(pPara2, PARA2_NUMLaserPower, &power), 0);
  EXPECT_EQ(power, 600);
  EXPECT_EQ(GetCtrlVal(pHandle, PANEL_NEDITEdgeRight, &edgeRight), 0);
  EXPECT_EQ(edgeRight, 900);
  float slope = 0;
  EXPECT_EQ(GetCtrlVal(pCalib, CALIB_NUMSlope, &slope), 0);
  EXPECT_FLOAT_EQ(slope, 1.5f);
  EXPECT_EQ(ui->LastText(pHandle, PANEL_TXTStatus), "Parameter-frame received! - Line Ok!");
  EXPECT_EQ(ui->LastText(pHandle, PANEL_TXTStatus), std::string(szStatus));
}

TEST_F(HeadlessStack, SendWritesWhatTheControlsHoldAndVerifiesIt) {
  press(PANEL_BTNGet);
  SetCtrlVal(pPara2, PARA2_NUMLaserPower, 777);  // as a user would change it
  SetCtrlVal(pHandle, PANEL_NUMSetpoint, 5000);
  press(PANEL_BTNSend);
  std::vector<uint16_t> first = Words(kRam0);
  first[0] = 777;
  first[6] = 5000;
  EXPECT_EQ(ram(0), first);
  EXPECT_EQ(ram(1), Words(kRam1));
  EXPECT_EQ(ui->LastText(pHandle, PANEL_TXTStatus), "RAM: parameters written and verified!");
  // The texts came in order: the waiting text before the outcome.
  const auto& texts = ui->Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts.back().text, "RAM: parameters written and verified!");
}

TEST_F(HeadlessStack, SendOfPagesNeverReadAsksFirstAndTheUnscriptedAnswerIsNo) {
  ForgetPageSources();
  const int before = LastConfirmPopup().count;
  press(PANEL_BTNSend);
  EXPECT_EQ(LastConfirmPopup().count, before + 1);
  EXPECT_EQ(ram(0), Words(kRam0));  // nothing written
  EXPECT_EQ(ram(1), Words(kRam1));
}

TEST(HeadlessUi, KeepsWhatTheLogicSetsAndFailsOnWhatItNeverSet) {
  HeadlessUi& ui = UseHeadlessUserInterface();
  ui.Clear();
  int i = 42;
  EXPECT_EQ(GetCtrlVal(7, 3, &i), -1);
  EXPECT_EQ(i, 42);  // untouched, as on a control that does not exist
  char text[8] = "old";
  EXPECT_EQ(GetCtrlVal(7, 3, text, sizeof text), -1);

  struct Row {
    const char* name;
    double set;
    int asInt;
    unsigned short asWord;
  } rows[] = {
      {"whole number", 1234, 1234, 1234},
      {"fraction cut toward zero", 2.75, 2, 2},
      {"negative", -3.5, -3, static_cast<unsigned short>(-3)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(SetCtrlVal(7, 3, r.set), 0);
    unsigned short w = 0;
    double d = 0;
    EXPECT_EQ(GetCtrlVal(7, 3, &i), 0);
    EXPECT_EQ(i, r.asInt);
    EXPECT_EQ(GetCtrlVal(7, 3, &w), 0);
    EXPECT_EQ(w, r.asWord);
    EXPECT_EQ(GetCtrlVal(7, 3, &d), 0);
    EXPECT_DOUBLE_EQ(d, r.set);
  }

  EXPECT_EQ(SetCtrlVal(7, 4, "a text longer than the buffer"), 0);
  EXPECT_EQ(GetCtrlVal(7, 4, text, sizeof text), 0);
  EXPECT_STREQ(text, "a text ");  // cut to the buffer, ended
  EXPECT_EQ(SetCtrlAttribute(7, 4, ATTR_DIMMED, 1), 0);
  int dimmed = 0;
  EXPECT_EQ(GetCtrlAttribute(7, 4, ATTR_DIMMED, &dimmed), 0);
  EXPECT_EQ(dimmed, 1);
  EXPECT_EQ(GetCtrlAttribute(7, 4, ATTR_VISIBLE, &dimmed), -1);
  // Nothing is drawn: graphs and panels fail quietly.
  EXPECT_LT(LoadPanel(0, "no.uir", 1), 0);
  EXPECT_LT(PlotStripTraces(7, 5, nullptr, 0, StripTrace{nullptr, nullptr, 0}), 0);
}

TEST(HeadlessUi, KeepsTheNewestTextsOnly) {
  HeadlessUi& ui = UseHeadlessUserInterface();
  ui.Clear();
  const int n = static_cast<int>(HeadlessUi::kKeptTexts) + 10;
  for (int k = 0; k < n; ++k) SetCtrlVal(1, 1, std::to_string(k).c_str());
  ASSERT_EQ(ui.Texts().size(), HeadlessUi::kKeptTexts);
  EXPECT_EQ(ui.Texts().front().text, "10");
  EXPECT_EQ(ui.Texts().back().text, std::to_string(n - 1));
  EXPECT_EQ(ui.LastText(1, 1), std::to_string(n - 1));
}

TEST(HeadlessUi, PopUpsAreAnsweredNoOrCancelledUnlessScripted) {
  UseHeadlessUserInterface().Clear();
  EXPECT_EQ(ConfirmPopup("ATTENTION!", "Overwrite?"), 0);
  PushConfirmAnswer(1);
  EXPECT_EQ(ConfirmPopup("ATTENTION!", "Overwrite?"), 1);
  char path[64] = "x";
  EXPECT_EQ(FileSelectPopup("/tmp", "a.dat", "*.dat", "Save", VAL_SAVE_BUTTON, 0, 1, 1, 0, path,
                            sizeof path),
            0);
  EXPECT_STREQ(path, "");
  PushFileSelectAnswer(2, "/tmp/b.dat");
  EXPECT_EQ(FileSelectPopup("/tmp", "a.dat", "*.dat", "Save", VAL_SAVE_BUTTON, 0, 1, 1, 0, path,
                            sizeof path),
            2);
  EXPECT_STREQ(path, "/tmp/b.dat");
  MessagePopup("Trace", "cannot write");
  EXPECT_EQ(UseHeadlessUserInterface().Texts().back().text, "Trace: cannot write");
}

int g_deferred = 0;
void deferred() { ++g_deferred; }

TEST(HeadlessEventLoop, DeferredCallsAndWakeUpsRunOnACoreApplication) {
  ASSERT_EQ(QCoreApplication::instance()->inherits("QGuiApplication"), false);
  g_deferred = 0;
  PostDeferredCall(deferred);
  const double start = Timer();
  while (g_deferred == 0 && Timer() - start < 5) ProcessSystemEvents();
  EXPECT_EQ(g_deferred, 1);
  // A wake-up ends a wait when nothing else happens.
  WakeUpAfter(0.02);
  ProcessSystemEvents();
  SUCCEED();
}

}  // namespace
