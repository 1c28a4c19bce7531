// The port selector follows the serial devices on the machine: described entries, ports that
// come and go, the chosen port unplugged and plugged in again. The machine's enumeration is
// fed through the platform's hook (a pseudo-terminal is never enumerated); the sensor is the
// virtual one on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/port_watch.h"
#include "app/startup.h"
#include "link/exchange.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_fixture.h"

namespace {

std::vector<ComPortInfo> g_machine;  // what the machine enumerates now

const ComPortInfo kUsbAdapter{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A10K3XYZ"};
const ComPortInfo kAcmPort{"/dev/ttyACM0", "", "", ""};

class PortWatch : public ToolFixture {
 protected:
  void SetUp() override {
    g_machine = {kUsbAdapter};
    SetComPortSource([] { return g_machine; });
    ToolFixture::SetUp();
  }
  void TearDown() override {
    ToolFixture::TearDown();
    SetComPortSource(nullptr);
    SetVirtualSensorPort("");
  }
  // The sensor's pseudo-terminal as the machine would list an adapter.
  ComPortInfo sensorPort() const { return {sensor->slavePath(), "Virtual sensor", "", ""}; }

  static std::vector<std::string> listed() {
    auto* box = qobject_cast<QComboBox*>(CtrlWidget(pHandle, PANEL_DropDCom));
    std::vector<std::string> labels;
    for (int i = 0; box && i < box->count(); ++i) labels.push_back(box->itemText(i).toStdString());
    return labels;
  }
  std::string sensorEntry(const char* suffix = "") const {
    return "COM1  " + sensor->slavePath() + suffix;
  }
};

TEST_F(PortWatch, ListsDescriptionsAndFollowsPortsThatComeAndGo) {
  const std::string usb = "COM2  /dev/ttyUSB0  FT232R USB UART (FTDI, serial A10K3XYZ)";
  const std::string acm = "COM3  /dev/ttyACM0";
  struct Row {
    const char* name;
    std::vector<ComPortInfo> machine;
    std::vector<std::string> expected;
  } rows[] = {
      {"the port given on the command line first, then the adapter with what it tells",
       {kUsbAdapter}, {sensorEntry(), usb}},
      {"a port plugged in joins with the next number", {kUsbAdapter, kAcmPort},
       {sensorEntry(), usb, acm}},
      {"an unplugged port leaves, the others keep their numbers", {kAcmPort}, {sensorEntry(), acm}},
      {"a port plugged in again gets its old number", {kAcmPort, kUsbAdapter},
       {sensorEntry(), usb, acm}},
      {"a given port the machine also lists is listed once", {sensorPort(), kAcmPort},
       {sensorEntry("  Virtual sensor"), acm}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    g_machine = r.machine;
    RescanPorts();
    EXPECT_EQ(listed(), r.expected);
    EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_DropDCom), 1) << "the chosen port stays chosen";
  }
}

// Started with --simulate, the built-in sensor's pseudo-terminal is named as what it is, also
// when the machine happens to describe it otherwise.
TEST_F(PortWatch, TheVirtualSensorIsNamedInTheList) {
  SetVirtualSensorPort(sensor->slavePath());
  const std::string usb = "COM2  /dev/ttyUSB0  FT232R USB UART (FTDI, serial A10K3XYZ)";
  for (const auto& machine : {std::vector<ComPortInfo>{kUsbAdapter},
                              std::vector<ComPortInfo>{sensorPort(), kUsbAdapter}}) {
    g_machine = machine;
    RescanPorts();
    EXPECT_EQ(listed(), (std::vector<std::string>{sensorEntry("  virtual sensor"), usb}));
  }
}

TEST_F(PortWatch, TheRescanRunsByItselfAboutOnceASecond) {
  g_machine = {kUsbAdapter, kAcmPort};
  EXPECT_TRUE(PumpUntil([] { return listed().size() == 3; }, 5.0));
}

// Other ports coming and going leave a running loop alone; the chosen port's device going
// away ends it with a text, and its return sets the line up again by itself.
TEST_F(PortWatch, TheChosenPortGoneStopsTheLoopAndItsReturnSetsTheLineUpAgain) {
  g_machine = {sensorPort(), kUsbAdapter};
  RescanPorts();
  const int hangUpsBefore = sensor->hangUpsSeen();
  int drawsAtChange = -1;
  bool runningAfterChange = false;
  LoopDriver driver([&] {
    if (drawsAtChange < 0 && RepliesKept() >= 3) {
      drawsAtChange = RepliesKept();
      g_machine = {sensorPort(), kAcmPort};  // the adapter unplugged, another port plugged in
      RescanPorts();
      return false;
    }
    if (drawsAtChange < 0 || RepliesKept() < drawsAtChange + 3) return false;
    runningAfterChange = stop_flag == 0;
    g_machine = {kAcmPort};  // the sensor's own port unplugged
    RescanPorts();
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed()) << "the loop ended because its port went away";
  EXPECT_TRUE(runningAfterChange) << "other ports coming and going left the loop running";
  EXPECT_EQ(com, 1);
  EXPECT_EQ(StatusLine(), "COM1 " + sensor->slavePath() + " has gone: waiting for it to come back");
  EXPECT_EQ(listed().front(), sensorEntry("  (gone)"));
  EXPECT_EQ(stop_flag, 1);

  // The loop's last request may still be on its way to the sensor when the port is closed:
  // once the sensor has seen the line closed, it has logged everything written before.
  ASSERT_TRUE(PumpUntil([&] { return sensor->hangUpsSeen() > hangUpsBefore; }, 5.0));
  sensor->clearReceived();
  g_machine = {sensorPort(), kAcmPort};
  RescanPorts();
  const auto frames = sensor->receivedFrames();
  ASSERT_FALSE(frames.empty()) << "the line was set up again";
  EXPECT_EQ(frames.front().order, 5) << "the start-up conversation begins with a line check";
  EXPECT_EQ(listed().front(), sensorEntry("  Virtual sensor"));
  EXPECT_EQ(stop_flag, 1) << "the loop is not started again by itself";
}

// The sensor's end of the line closes while the window is idle: the port reports hang-up
// for ever after. It is closed once and the status line says so; the idle tool then costs
// next to no processor time while it waits for the port's return, instead of calling poll
// and read on the dead port thousands of times a second.
TEST_F(PortWatch, AHungUpPortIsClosedOnceAndWatchedWithoutSpinning) {
  const std::string gone = "COM1 " + sensor->slavePath() + " has gone: waiting for it to come back";
  sensor->stop();
  ASSERT_TRUE(PumpUntil([&] { return StatusLine() == gone; }, 5.0)) << StatusLine();
  EXPECT_EQ(listed().front(), sensorEntry("  (gone)"));

  const auto cpuSeconds = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  const double cpuBefore = cpuSeconds(), wallBefore = Timer();
  PumpFor(2.0);  // the tool's own waits, rescans included
  const double share = (cpuSeconds() - cpuBefore) / (Timer() - wallBefore);
  EXPECT_LE(share, 0.02) << "an idle tool with a vanished port used " << share * 100
                         << " % of a core";
  EXPECT_EQ(StatusLine(), gone) << "the text stays while the port is away";
}

// The port given as a path the machine does not list, as /dev/serial/by-id/... or a link made
// by hand: here a link to the virtual sensor's pseudo-terminal, which a test can point at
// another sensor. Every text the line badge is given is kept from the start until a test
// watches the status line's texts instead.
class LinkedPort : public ::testing::Test {
 protected:
  void SetUp() override {
    SetComPortSource([] { return std::vector<ComPortInfo>{}; });
    first = std::make_unique<sim::VirtualSensor>(fast());
    ASSERT_TRUE(first->start());
    std::filesystem::create_symlink(first->slavePath(), link);
    WatchCtrlTexts([this](int panel, int control, const std::string& text) {
      if (panel == pHandle && control == PANEL_BADGELine) badgeTexts.push_back(text);
    });
    SetLinkPauseScale(0.1);
    StartOptions options;
    options.ports = {link};
    options.layoutFile = LayoutPath();
    startResult = StartTool(options);
    ASSERT_EQ(startResult, 0);
  }
  void TearDown() override {
    WatchCtrlTexts(nullptr);
    if (startResult == 0) EndTool();
    SetLinkPauseScale(1.0);
    ResetUserInterface();
    SetComPortSource(nullptr);
    if (first) first->stop();
    if (second) second->stop();
  }
  static sim::Options fast() {
    sim::Options o;
    o.paced = false;
    return o;
  }
  std::string connected() const { return "Line: " + link + " - ORVEX virtual sensor V2.20"; }
  static std::string badge() {
    char text[256] = "";
    GetCtrlVal(pHandle, PANEL_BADGELine, text, sizeof text);
    return text;
  }

  TempDir dir;
  const std::string link = dir.file("sensor");
  std::unique_ptr<sim::VirtualSensor> first, second;
  std::vector<std::string> badgeTexts;
  int startResult = -1;
};

// Guards the mended fault: the line badge showed an id built from the words not yet read
// while the sensor was being identified.
TEST_F(LinkedPort, TheBadgeNamesTheSensorOnlyOnceItIsIdentified) {
  ASSERT_FALSE(badgeTexts.empty());
  EXPECT_EQ(badgeTexts.back(), connected());
  const std::regex pieced("orvex-b[0-9]+-c[0-9]+-r[0-9]+-v[0-9]+");  // the id made of the words
  for (const std::string& t : badgeTexts) EXPECT_FALSE(std::regex_search(t, pieced)) << t;
  EXPECT_NE(std::find(badgeTexts.begin(), badgeTexts.end(),
                      "Line: " + link + " - identifying the sensor ..."),
            badgeTexts.end());
}

// Guards the mended fault: once the link pointed at a new sensor, the window set the line up,
// said "has gone" a second later and did so again every few seconds; Run never came back.
TEST_F(LinkedPort, ComesBackOnceWhenItsTargetDoesAndRunResumes) {
  // The status line holds 72 characters: the link's long name leaves the end of the text out.
  const std::string gone = "COM1 " + link + " has gone";
  const auto saysGone = [&](const std::string& text) { return text.rfind(gone, 0) == 0; };
  first->stop();
  ASSERT_TRUE(PumpUntil([&] { return saysGone(StatusLine()); }, 5.0)) << StatusLine();

  int goneAgain = 0;
  StatusTexts watch([&](const std::string& text) { goneAgain += saysGone(text); });
  second = std::make_unique<sim::VirtualSensor>(fast());
  ASSERT_TRUE(second->start());
  std::filesystem::remove(link);
  std::filesystem::create_symlink(second->slavePath(), link);
  ASSERT_TRUE(PumpUntil([&] { return badge() == connected(); }, 10.0)) << badge();
  ASSERT_GE(CountOrders(second->receivedFrames(), 5), 1) << "the start-up ran on the new sensor";

  // The scans after its return leave the line alone (called here, not awaited).
  for (int scan = 0; scan < 3; ++scan) RescanPorts();
  EXPECT_EQ(goneAgain, 0);
  EXPECT_EQ(badge(), connected());

  const int before = RepliesKept();
  LoopDriver driver([&] {
    if (RepliesKept() < before + 5) return false;
    RescanPorts();
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  EXPECT_GE(CountOrders(second->receivedFrames(), 8), 5) << "Run polls the new sensor";
  EXPECT_EQ(goneAgain, 0);
}

}  // namespace
