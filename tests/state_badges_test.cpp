// The state at a glance: the badges below the panel name the line, the loop, recording, the
// chart's pause, calibration and the broker; their texts change without moving anything in the
// window, and the window title names the port and the sensor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "app/state_badges.h"
#include "platform/widgets/eliding_label.h"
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

// At the window's size on start every badge but the line's shows its longest text whole.
TEST_F(StateBadges, EachBadgeShowsItsLongestTextWhole) {
  QWidget* window = PanelWidget(pHandle);
  settle(window);
  const struct {
    int control;
    const char* longest;
  } rows[] = {{PANEL_BADGELoop, "Video loop"},
              {PANEL_BADGERecord, "Recording: 99999 rows, 99:59"},
              {PANEL_BADGEPaused, "Chart paused"},
              {PANEL_BADGECalib, "Calibration mode ON"},
              {PANEL_TXTMqttStatus, "MQTT not connected, 999 queued, 999 lost"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.longest);
    auto* badge = qobject_cast<ElidingLabel*>(CtrlWidget(pHandle, r.control));
    ASSERT_NE(badge, nullptr);
    SetCtrlVal(pHandle, r.control, r.longest);
    settle(window);
    EXPECT_FALSE(badge->elided()) << "cut at " << badge->width() << " px, asks for "
                                  << badge->sizeHint().width() << " px in a window of "
                                  << window->width() << " px";
    EXPECT_GE(badge->width(), badge->fontMetrics().horizontalAdvance(QString::fromUtf8(r.longest)));
  }
  RefreshStateBadges();
}

// The contrast ratio of two colours (1 to 21).
double contrast(int a, int b) {
  auto luminance = [](int rgb) {
    auto channel = [](int c) {
      const double v = c / 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) +
           0.0722 * channel(rgb & 0xFF);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Green while the line is connected and a loop runs, amber while calibrating, paused or the line
// is gone, a red dot while recording; a coloured badge sets its text's colour too, so it reads alike
// under the light and the dark palette.
TEST_F(StateBadges, ColouredByState) {
  constexpr int kPlain = -1, kGreen = 0x2E7D32, kAmber = 0xFFBF00;
  auto back = [](int control) {
    const QVariant v = CtrlWidget(pHandle, control)->property("orvexBack");
    return v.isValid() ? v.toInt() : kPlain;
  };
  const struct {
    const char* state;
    void (*set)();
    int control;
    int colour;
  } rows[] = {
      {"connected", [] { SetLineState(LineState::Connected); }, PANEL_BADGELine, kGreen},
      {"line gone", [] { SetLineState(LineState::Gone); }, PANEL_BADGELine, kAmber},
      {"not open", [] { SetLineState(LineState::NotOpen); }, PANEL_BADGELine, kPlain},
      {"loop running", [] { loop_depth = 1; stop_flag = 0; RefreshStateBadges(); }, PANEL_BADGELoop, kGreen},
      {"loop idle", [] { loop_depth = 0; RefreshStateBadges(); }, PANEL_BADGELoop, kPlain},
      {"calibration on", [] { calib_flag = 1; RefreshStateBadges(); }, PANEL_BADGECalib, kAmber},
      {"calibration off", [] { calib_flag = 0; RefreshStateBadges(); }, PANEL_BADGECalib, kPlain},
      {"chart paused", [] { SetCtrlVal(pHandle, PANEL_TOGGBTN_StripPause, 1); RefreshStateBadges(); },
       PANEL_BADGEPaused, kAmber},
      {"chart live", [] { SetCtrlVal(pHandle, PANEL_TOGGBTN_StripPause, 0); RefreshStateBadges(); },
       PANEL_BADGEPaused, kPlain},
      {"broker down", [] { SetBadgeTone(PANEL_TXTMqttStatus, BadgeTone::Waiting); }, PANEL_TXTMqttStatus, kAmber},
      {"broker connected", [] { SetBadgeTone(PANEL_TXTMqttStatus, BadgeTone::Good); }, PANEL_TXTMqttStatus, kGreen},
      {"broker off", [] { SetBadgeTone(PANEL_TXTMqttStatus, BadgeTone::Plain); }, PANEL_TXTMqttStatus, kPlain},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.state);
    r.set();
    EXPECT_EQ(back(r.control), r.colour);
    const QVariant text = CtrlWidget(pHandle, r.control)->property("orvexText");
    if (r.colour == kPlain) {
      EXPECT_FALSE(text.isValid()) << "the palette's own text colour";
    } else {
      ASSERT_TRUE(text.isValid()) << "a coloured badge sets its text's colour";
      EXPECT_GE(contrast(text.toInt(), r.colour), 4.5);
    }
  }
  SetLineState(LineState::Connected);
  // A recording shows a red dot ahead of its text, nothing before.
  auto* record = qobject_cast<ElidingLabel*>(CtrlWidget(pHandle, PANEL_BADGERecord));
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->showsDot());
  SetCtrlVal(pHandle, PANEL_BADGERecord, "Recording: 12 rows, 0:03");
  EXPECT_TRUE(record->showsDot());
  SetCtrlVal(pHandle, PANEL_BADGERecord, "Not recording");
  EXPECT_FALSE(record->showsDot());
  RefreshStateBadges();
}

}  // namespace
