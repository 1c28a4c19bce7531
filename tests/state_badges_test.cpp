// The state at a glance: the badges below the panel name the line, the loop, recording, the
// chart's pause, calibration and the broker; their texts change without moving anything in the
// window, and the window title names the port and the sensor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QWidget>

#include <map>
#include <string>

#include "app/state_badges.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/tool_fixture.h"

namespace {

using StateBadges = ToolFixture;

std::string text(int control) {
  char t[256] = "";
  GetCtrlVal(pHandle, control, t, sizeof t);
  return t;
}

void settle(QWidget* window) {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    for (QLayout* l : window->findChildren<QLayout*>()) l->activate();
  }
}

std::map<QWidget*, QRect> geometries(QWidget* window) {
  std::map<QWidget*, QRect> out;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->isVisibleTo(window)) out[w] = QRect(w->mapTo(window, QPoint(0, 0)), w->size());
  return out;
}

TEST_F(StateBadges, NameTheLineTheSensorAndThePages) {
  EXPECT_EQ(text(PANEL_BADGELine), "Line: " + sensor->slavePath() + " - ORVEX virtual sensor V2.20");
  EXPECT_EQ(PanelWidget(pHandle)->windowTitle().toStdString(),
            "ORVEX-Zevor - " + sensor->slavePath() + " - ORVEX virtual sensor V2.20");
  EXPECT_EQ(text(PANEL_BADGELoop), "Idle");
  EXPECT_EQ(text(PANEL_TXTPageSource), "Parameters: read from RAM");
  calib_flag = 1;
  RefreshStateBadges();
  EXPECT_EQ(text(PANEL_BADGECalib), "Calibration mode ON");
  calib_flag = 0;
}

// Guards the mended fault: the broker's text wrapped onto a second line mid-run and the panel
// grew a scroll bar.
TEST_F(StateBadges, NewTextsLeaveTheWindowsLayoutAlone) {
  QWidget* window = PanelWidget(pHandle);
  for (QSize size : {window->minimumSize(), QSize(1580, 980)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    settle(window);
    const std::map<QWidget*, QRect> before = geometries(window);
    const std::string longText(160, 'W');
    const struct {
      int control;
      std::string text;
    } rows[] = {{PANEL_TXTMqttStatus, "MQTT not connected, 154 queued, 0 lost"},
                {PANEL_BADGELine, "Line: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0 - " + longText},
                {PANEL_BADGELoop, "Video loop"},
                {PANEL_BADGERecord, "Recording: 123456789 rows, 1234:56"},
                {PANEL_BADGEPaused, "Chart paused"},
                {PANEL_BADGECalib, "Calibration mode ON"},
                {PANEL_TXTPageSource, "Parameters: loaded from file " + longText}};
    for (const auto& r : rows) {
      SetCtrlVal(pHandle, r.control, r.text.c_str());
      SetCtrlAttribute(pHandle, r.control, ATTR_TOOLTIP, r.text.c_str());
    }
    settle(window);
    const std::map<QWidget*, QRect> after = geometries(window);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [w, rect] : before)
      EXPECT_EQ(after.at(w), rect) << w->objectName().toStdString() << " moved or changed size";
    for (const auto& r : rows) {
      EXPECT_EQ(text(r.control), r.text) << "the value is the whole text";
      EXPECT_EQ(CtrlWidget(pHandle, r.control)->toolTip().toStdString(), r.text);
    }
    RefreshStateBadges();
  }
}

}  // namespace
