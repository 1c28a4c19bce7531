// Port set-up and the line check against the virtual sensor through its pseudo-terminal:
// the status texts of each outcome, choosing a port again, and bad bytes on the line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include "state/controls.h"
#include "state/globals.h"
#include "app/startup.h"
#include "link/exchange.h"
#include "app/line_setup.h"
#include "link/port_setup.h"
#include "platform/serial.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/tool_fixture.h"

namespace {

using LineCheck = ToolFixture;

TEST_F(LineCheck, GoodSensorAnswersTheEchoWithLineOk) {
  sensor->clearReceived();
  EXPECT_EQ(CheckComLine(com), 1);
  EXPECT_EQ(StatusLine(), "Echo Check - Line Ok!");
  const auto frames = sensor->receivedFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].sync, 0x0055);
  EXPECT_EQ(frames[0].order, 5);
  EXPECT_EQ(frames[0].sub, 0);
  // The echo carries the first parameter page as its payload.
  for (int k = 0; k < 15; ++k) EXPECT_EQ(frames[0].payload[k], parameter[3 + k]) << k;
}

struct FaultCase {
  const char* name;
  sim::Fault fault;
  int result;
  const char* status;
};

class LineCheckFaults : public ToolFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LineCheckFaults, ReportsItsText) {
  sensor->setFault(GetParam().fault);
  EXPECT_EQ(CheckComLine(com), GetParam().result);
  EXPECT_EQ(StatusLine(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineCheckFaults,
    ::testing::Values(
        FaultCase{"Silent", sim::Fault::Silent, 0, "Timeout-RS-232..."},
        FaultCase{"WrongSync", sim::Fault::WrongSync, 0, "read error - not sync byte 0xAA!"},
        // 35 bytes never make a frame: the wait ends by its timeout.
        FaultCase{"ShortReply", sim::Fault::ShortReply, 0, "Timeout-RS-232..."},
        // Bytes after the frame are flushed with the frame, the frame itself counts.
        FaultCase{"LongReply", sim::Fault::LongReply, 1, "Echo Check - Line Ok!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineCheck, ExtraBytesAfterAReplyAreFlushedAndTheNextExchangeIsClean) {
  sensor->setFault(sim::Fault::LongReply);
  ASSERT_EQ(CheckComLine(com), 1);
  sensor->setFault(sim::Fault::None);
  EXPECT_EQ(CheckComLine(com), 1);
  EXPECT_EQ(GetInQLen(com), 0);
}

TEST_F(LineCheck, GarbageOnTheLineBetweenRequestsDoesNotSpoilTheNextCheck) {
  sensor->injectBytes({0x13, 0x37, 0x00, 0xAA, 0xFF});
  ASSERT_TRUE(PumpUntil([] { return GetInQLen(com) == 5; }, 5.0)) << "the garbage reached the tool";
  EXPECT_EQ(CheckComLine(com), 1);
  EXPECT_EQ(StatusLine(), "Echo Check - Line Ok!");
}

TEST_F(LineCheck, ChoosingThePortAgainRepeatsTheWholeSetUp) {
  sensor->clearReceived();
  SetCtrlVal(pHandle, PANEL_DropDCom, 1);
  SimulateCtrlEvent(pHandle, PANEL_DropDCom, EVENT_COMMIT);
  EXPECT_EQ(com, 1);
  const auto frames = sensor->receivedFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().order, 5) << "the set-up starts with the echo check";
  EXPECT_EQ(stop_flag, 1);
}

TEST_F(LineCheck, APortThatCannotBeOpenedShowsItsTextAndTheToolStaysUsable) {
  SetComPortList({sensor->slavePath(), "/dev/orvex-none"});
  InsertListItem(pHandle, PANEL_DropDCom, -1, "COM2", 2);
  SetCtrlVal(pHandle, PANEL_DropDCom, 2);
  SimulateCtrlEvent(pHandle, PANEL_DropDCom, EVENT_COMMIT);
  EXPECT_EQ(StatusLine(), "Cannot open port - COM2 /dev/orvex-none (No such file or directory)");
  // Requests to a port that is not open end with their timeout text, no crash.
  EXPECT_EQ(CheckComLine(com), 0);
  EXPECT_EQ(StatusLine(), "Timeout-RS-232...");
  // Back on the good port everything works again.
  SetCtrlVal(pHandle, PANEL_DropDCom, 1);
  SimulateCtrlEvent(pHandle, PANEL_DropDCom, EVENT_COMMIT);
  EXPECT_EQ(CheckComLine(com), 1);
}

TEST_F(LineCheck, APortNumberWithNoDeviceIsAnInvalidPortNumber) {
  InitRS232(7);
  EXPECT_EQ(StatusLine(), "Invalid port number - COM7");
}

// A reply that comes after its request has timed out answers nothing: it is passed over, not
// taken for the reply of whatever is asked next.
TEST_F(LineCheck, AReplyAfterTheTimeoutIsPassedOverAndTheNextRequestStartsClean) {
  sensor->setFault(sim::Fault::Delay, 1700);
  const long long passedOver = BytesPassedOver();
  EXPECT_EQ(CheckComLine(com), 0);
  ASSERT_TRUE(PumpUntil([&] { return BytesPassedOver() >= passedOver + 36; }, 2.0));
  EXPECT_EQ(rx_flag, 0);
  sensor->setFault(sim::Fault::None);
  EXPECT_EQ(CheckComLine(com), 1);
}

TEST(ReceiveHandler, EventsWithoutTheReceiveBitChangeNothing) {
  rx_flag = 0;
  graph_flag = 7;
  RX_Receive_Function(1, LWRS_RECEIVE | LWRS_TXEMPTY, nullptr);
  EXPECT_EQ(rx_flag, 0);
  EXPECT_EQ(graph_flag, 7);
}

// Page toggles: on the press the two others go off, on the commit only this page shows.
struct ToggleCase {
  int toggle;
  int others[2];
  int* shown;
};

using PageSwitch = ToolFixture;

TEST_F(PageSwitch, EachToggleShowsItsPageAndClearsTheOthers) {
  const ToggleCase cases[] = {
      {PANEL_TOGGBTN_Calib, {PANEL_TOGGBTN_Para1, PANEL_TOGGBTN_Para2}, &pCalib},
      {PANEL_TOGGBTN_Para2, {PANEL_TOGGBTN_Para1, PANEL_TOGGBTN_Calib}, &pPara2},
      {PANEL_TOGGBTN_Para1, {PANEL_TOGGBTN_Para2, PANEL_TOGGBTN_Calib}, &pPara1},
      // the page already shown is shown again, the others stay hidden
      {PANEL_TOGGBTN_Para1, {PANEL_TOGGBTN_Para2, PANEL_TOGGBTN_Calib}, &pPara1},
  };
  for (const ToggleCase& c : cases) {
    for (int t : {PANEL_TOGGBTN_Para1, PANEL_TOGGBTN_Para2, PANEL_TOGGBTN_Calib})
      SetCtrlVal(pHandle, t, 1);
    Click(pHandle, c.toggle);
    int v = -1;
    for (int other : c.others) {
      GetCtrlVal(pHandle, other, &v);
      EXPECT_EQ(v, 0);
    }
    GetCtrlVal(pHandle, c.toggle, &v);
    EXPECT_EQ(v, 1) << "the toggle keeps what the user gave it";
    for (int page : {pPara1, pPara2, pCalib})
      EXPECT_EQ(PanelVisible(page), page == *c.shown);
  }
}

// The window is up before the sensor has answered anything: the first request of the start-up
// conversation is held back by the sensor, and what the user sees meanwhile is looked at the
// moment the sensor has logged it. A Get pressed then runs after the conversation, not into it.
class StartUpWindowFirst : public ToolFixture {
 protected:
  struct SeenDuringFirstRequest {
    bool taken = false;
    bool windowVisible = false;
    std::string status;
    uint16_t orderInFlight = 0;
  };

  void prepareSensor() override {
    // Long enough that the first reply cannot overtake the look; short of the 1.5 s timeout.
    sensor->setFault(sim::Fault::DelayOnce, 800);
    watcher = std::make_unique<OnFirstFrame>(*sensor, [this] {
      seen.taken = true;
      seen.windowVisible = PanelVisible(pHandle);
      seen.status = StatusLine();
      seen.orderInFlight = OrderInFlight();
      Click(pHandle, PANEL_BTNGet);
    });
  }
  void TearDown() override {
    watcher.reset();
    ToolFixture::TearDown();
  }

  std::unique_ptr<OnFirstFrame> watcher;
  SeenDuringFirstRequest seen;
};

TEST_F(StartUpWindowFirst, ShowsTheConnectingTextWhileTheFirstRequestIsOnTheLine) {
  ASSERT_TRUE(seen.taken) << "the start-up conversation sent nothing";
  EXPECT_TRUE(seen.windowVisible);
  EXPECT_EQ(seen.status, "Connecting to COM1 " + sensor->slavePath() + " ...");
  EXPECT_EQ(seen.orderInFlight, 5) << "the line check is the first request";

  // The end state is the one of any start: the firmware text, after the usual requests.
  const auto orders = [this] {
    std::vector<uint16_t> o;
    for (const sim::ReceivedFrame& f : sensor->receivedFrames())
      if (f.order != 9) o.push_back(f.order);  // the threshold curve's blocks, however many
    return o;
  };
  EXPECT_EQ(StatusLine(), sim::VirtualSensor::scenarioIdentity("default").firmwareText);
  EXPECT_EQ(orders(), (std::vector<uint16_t>{5, 10, 2, 2, 7}));

  // The Get pressed meanwhile reads both RAM pages once the conversation has ended.
  ASSERT_TRUE(PumpUntil([&] { return orders().size() == 7 && OrderInFlight() == 0; }, 5.0))
      << orders().size();
  EXPECT_EQ(orders(), (std::vector<uint16_t>{5, 10, 2, 2, 7, 2, 2}));
}

TEST(StartUp, AMissingLayoutFileEndsWithMinusOneShowsNoPanelAndSaysWhichFile) {
  StartOptions options;
  options.layoutFile = "/nonexistent/ORVEXDizuzO300.uir";
  const int before = LastMessagePopup().count;
  EXPECT_EQ(RunTool(options), -1);
  EXPECT_EQ(PanelWidget(1), nullptr);
  // The message box (shown when a screen exists) names the file it could not read.
  EXPECT_EQ(LastMessagePopup().count, before + 1);
  EXPECT_NE(LastMessagePopup().text.find("/nonexistent/ORVEXDizuzO300.uir"), std::string::npos)
      << LastMessagePopup().text;
  ResetUserInterface();
}

TEST(StartUp, ALayoutFileWithoutAControlEndsWithMinusOne) {
  QFile in(QString::fromStdString(LayoutPath()));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray text = in.readAll();
  text.replace("name=\"BTNRun\"", "name=\"BTNRunRenamed\"");
  const QString path = QDir::temp().filePath("orvex-missing-control.uir");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text);
  out.close();
  StartOptions options;
  options.layoutFile = path.toStdString();
  EXPECT_EQ(StartTool(options), -1);
  ResetUserInterface();
}

TEST(StartUp, WithoutASensorTheWindowComesUpAndClosingItEndsWithZero) {
  StartOptions options;
  options.layoutFile = LayoutPath();
  options.ports = {};
  // The close request arrives from the event loop, as the window's close button would send it.
  QTimer::singleShot(50, [] { SimulatePanelClose(pHandle); });
  EXPECT_EQ(RunTool(options), 0);
  ResetUserInterface();
}

TEST(StartUp, WithoutASensorTheBarGraphShowsTheCursorsAndToleranceOfThePages) {
  StartOptions options;
  options.layoutFile = LayoutPath();
  ASSERT_EQ(StartTool(options), 0);
  EXPECT_EQ(StatusLine(), "Invalid port number - COM1");
  double x = 0, y = 0;
  GetGraphCursor(pHandle, PANEL_GRAPHBar, 2, &x, &y);
  EXPECT_EQ(x, parameter[7]);
  GetGraphCursor(pHandle, PANEL_GRAPHBar, 3, &x, &y);
  EXPECT_EQ(x, parameter[8]);
  EXPECT_EQ(thdArray[0], 1023 * parameter[4] / 100);
  EXPECT_EQ(thdArrayEE[255], thdArray[255]);
  EXPECT_TRUE(PanelVisible(pHandle));
  EXPECT_TRUE(PanelVisible(pPara1));
  EXPECT_FALSE(PanelVisible(pPara2));
  EXPECT_FALSE(PanelVisible(pCalib));
  EndTool();
  ResetUserInterface();
}

}  // namespace
