// Screenshots of the window for the README, taken under a real X server (scripts/screenshots.sh
// runs these disabled tests under Xvfb): the least and a large window, the video threshold at
// its default with the legends, the port list open, a dark palette, and the window at scale 2
// on a 1600x1000 screen; a full-HD window with the message history, and the history after a
// start without a sensor; the port gone while polling on a 1366x768 screen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "app/page_switch.h"
#include "app/port_watch.h"
#include "app/state_badges.h"
#include "platform/serial.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

// A few cycles of the video loop, then Stop: the video graph stays on show with its legend.
void showVideo() {
  QTimer::singleShot(1500, [] { Click(pHandle, PANEL_BTNStop); });
  SimulateCtrlEvent(pHandle, PANEL_BTNVideo, EVENT_COMMIT);
  PumpFor(0.3);
}

void resizeAndSave(QSize size, const char* file) {
  QWidget* window = PanelWidget(pHandle);
  window->resize(size);
  PumpFor(0.5);
  ASSERT_TRUE(window->grab().save(QString::fromLatin1(ORVEX_SOURCE_DIR "/docs/") + file));
}

using WindowScreens = ToolFixture;

TEST_F(WindowScreens, DISABLED_LeastAndLargeWindow) {
  ShowPage(2);  // the threshold slide at its default next to the graph
  showVideo();
  resizeAndSave(PanelWidget(pHandle)->minimumSize(), "window-small.png");
  resizeAndSave(QSize(1580, 980), "window-large.png");
}

std::vector<ComPortInfo> g_machine;

TEST_F(WindowScreens, DISABLED_PortListWithDescriptions) {
  g_machine = {{"/dev/ttyS0", "", "", ""},
               {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A10K3XYZ"},
               {"/dev/ttyUSB1", "CP2102 USB to UART Bridge Controller", "Silicon Labs", "0001"}};
  SetComPortSource([] { return g_machine; });
  RescanPorts();
  QWidget* window = PanelWidget(pHandle);
  window->resize(1200, 800);
  PumpFor(0.3);
  auto* box = qobject_cast<QComboBox*>(CtrlWidget(pHandle, PANEL_DropDCom));
  box->showPopup();
  PumpFor(0.5);
  // The open list is a window of its own: taken from the screen, around the selector.
  const QRect around(window->mapToGlobal(QPoint(0, 0)), QSize(window->width(), 330));
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  ASSERT_TRUE(screen.copy(around).save(ORVEX_SOURCE_DIR "/docs/port-list.png"));
  box->hidePopup();
  SetComPortSource(nullptr);
}

class DarkScreens : public ToolFixture {
 protected:
  void SetUp() override {
    UseDarkPalette();
    ToolFixture::SetUp();
  }
};

TEST_F(DarkScreens, DISABLED_DarkPalette) {
  showVideo();
  resizeAndSave(QSize(1300, 860), "window-dark.png");
}

// A full-HD window with the message history open under the status line.
TEST_F(WindowScreens, DISABLED_FullHdWithMessageHistory) {
  ShowPage(1);
  showVideo();
  SetCtrlVal(pHandle, PANEL_TOGGBTN_Messages, 1);
  SimulateCtrlEvent(pHandle, PANEL_TOGGBTN_Messages, EVENT_COMMIT);
  resizeAndSave(QSize(1920, 1080), "window-1920x1080.png");
}

// No sensor on the port: the timeout, the hint that follows it, the badges and the pages that
// say nothing was read.
class NoSensorScreens : public ToolFixture {
 protected:
  void prepareSensor() override { sensor->setFault(sim::Fault::Silent); }
};

TEST_F(NoSensorScreens, DISABLED_MessageHistoryAfterANoSensorStart) {
  SimulateCtrlEvent(pHandle, PANEL_TXTStatus, EVENT_COMMIT);  // a click on the status line
  resizeAndSave(QSize(1300, 900), "messages-no-sensor.png");
}

// Run on a 1366x768 screen: the sensor's end of the line closes while the loop polls; the
// badge, the warning in the open history, the greyed readings and the chart's "no reply" note.
TEST_F(WindowScreens, DISABLED_PortLostOnA1366x768Screen) {
  int seen = 0;
  LoopDriver driver([&] {
    if (++seen < 40) return false;
    sensor->stop();
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_TRUE(PumpUntil([&] {
    RefreshStateBadges();
    return Dimmed(pHandle, PANEL_NUMMvalue);
  }, 10.0));
  SetCtrlVal(pHandle, PANEL_TOGGBTN_Messages, 1);
  SimulateCtrlEvent(pHandle, PANEL_TOGGBTN_Messages, EVENT_COMMIT);
  PumpFor(2.5);  // the age on the readings counts a few seconds
  // The screen less a task bar: what a maximised window gets on such a laptop.
  QWidget* window = PanelWidget(pHandle);
  window->move(0, 0);
  window->resize(1366, 728);
  PumpFor(0.5);
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  ASSERT_TRUE(screen.save(ORVEX_SOURCE_DIR "/docs/window-port-lost-1366x768.png"));
}

// Run with QT_SCALE_FACTOR=2 on a 1600x1000 screen: the whole screen, with the window on it.
TEST_F(WindowScreens, DISABLED_ScaleTwo) {
  PumpFor(0.5);
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  ASSERT_TRUE(screen.save(ORVEX_SOURCE_DIR "/docs/window-scale2.png"));
}

}  // namespace
