// The raw-value strip chart: what the chart is handed at each call, the y range the zoom
// switch chooses, the legend, the out-of-tolerance dots, pause, and the user's zoom and drag.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "monitor/strip_chart.h"
#include "core/strip_math.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "monitor/live_stats.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

class StripChart : public ToolFixture {
 protected:
  QCustomPlot* plot() { return CtrlPlot(pHandle, PANEL_STRIPRaw); }
  void sample(int p9, int p10, int mvalue) {
    parameter[9] = p9;
    parameter[10] = p10;
    Mvalue = mvalue;
    PlotRAWGraphX8();
  }
  QCPGraph* graphNamed(const char* name) {
    for (int i = 0; i < plot()->graphCount(); ++i)
      if (plot()->graph(i)->name() == QLatin1String(name)) return plot()->graph(i);
    return nullptr;
  }
  // The points of the measured-value trace as they lie in the view: (key - left edge, value).
  std::vector<std::pair<double, double>> shownValues() {
    std::vector<std::pair<double, double>> points;
    const QCPRange x = plot()->xAxis->range();
    for (auto it = plot()->graph(3)->data()->constBegin(); it != plot()->graph(3)->data()->constEnd(); ++it)
      if (x.contains(it->key)) points.emplace_back(it->key - x.lower, it->value);
    return points;
  }
};

TEST_F(StripChart, ZoomSwitchChoosesTheYRange) {
  ccdvirtpixel = 1024;
  parameter[13] = 0;
  SetCtrlVal(pHandle, PANEL_BINSWStripZoom, 0);
  sample(500, 49, 750);
  EXPECT_EQ(plot()->yAxis->range().lower, 0.0);
  EXPECT_EQ(plot()->yAxis->range().upper, 1024.0);

  SetCtrlVal(pHandle, PANEL_BINSWStripZoom, 1);
  sample(500, 49, 750);
  EXPECT_EQ(plot()->yAxis->range().lower, 300.0);
  EXPECT_EQ(plot()->yAxis->range().upper, 850.0);
  sample(500, 50, 750);
  EXPECT_EQ(plot()->yAxis->range().lower, 300.0);
  EXPECT_EQ(plot()->yAxis->range().upper, 950.0);
  // Recomputed from the newest sample alone.
  sample(500, 50, 500);
  EXPECT_EQ(plot()->yAxis->range().upper, 700.0);
}

TEST_F(StripChart, EachCallAddsOneSampleOfFiveTracesNewestAtTheRight) {
  ccdvirtpixel = 1024;
  parameter[13] = 2;
  anaMax = 640;
  const std::vector<double> before(StripHistory(), StripHistory() + strip::kHistory);
  sample(500, 60, 520);
  const double* after = StripHistory();
  for (int i = 0; i < strip::kHistory - 5; ++i) ASSERT_EQ(after[i], before[i + 5]) << i;
  EXPECT_EQ(std::vector<double>(after + 495, after + 500),
            (std::vector<double>{560, 440, 500, 520, 640}));

  // The chart shows the whole history: five traces, 101 points a screen, newest at the right.
  ASSERT_GE(plot()->graphCount(), 5);
  const int colours[5] = {0x008000, 0x008000, 0x000000, 0xff0000, 0xff0000};
  const double expected[5] = {560, 440, 500, 520, 640};
  for (int t = 0; t < 5; ++t) {
    QCPGraph* g = plot()->graph(t);
    EXPECT_EQ(static_cast<int>(g->pen().color().rgb() & 0xFFFFFF), colours[t]) << "trace " << t;
    ASSERT_GT(g->dataCount(), 0);
    EXPECT_EQ((g->data()->constEnd() - 1)->value, expected[t]) << "trace " << t;
    EXPECT_LE(g->dataCount(), strip::kPointsPerScreen);
  }
  EXPECT_EQ(plot()->xAxis->range().upper, (plot()->graph(0)->data()->constEnd() - 1)->key);
}

TEST_F(StripChart, LegendNamesTheValueTheSetPointTheBandAndTheOutOfToleranceDots) {
  std::vector<std::string> names;
  for (int i = 0; i < plot()->legend->itemCount(); ++i)
    if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot()->legend->item(i)))
      names.push_back(item->plottable()->name().toStdString());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"measured value", "out of tolerance", "output value",
                                             "set point", "tolerance band"}));
  EXPECT_TRUE(plot()->legend->visible());
}

TEST_F(StripChart, AValueOutsideSetPointPlusMinusToleranceIsDottedInItsOwnColour) {
  ccdvirtpixel = 1024;
  parameter[13] = 0;
  QCPGraph* dots = graphNamed("out of tolerance");
  ASSERT_NE(dots, nullptr);
  const QImage dot = dots->scatterStyle().pixmap().toImage();
  ASSERT_FALSE(dot.isNull());
  const QColor dotColour = dot.pixelColor(dot.width() / 2, dot.height() / 2);
  EXPECT_EQ(dotColour.alpha(), 255);
  EXPECT_NE(dotColour.rgb(), plot()->graph(3)->pen().color().rgb());
  EXPECT_NE(dotColour.rgb(), plot()->palette().color(QPalette::Base).rgb());
  const struct {
    const char* name;
    int mvalue;
    bool dotted;
  } cases[] = {{"above the band", 530, true},
               {"below the band", 470, true},
               {"on the upper limit", 520, false},
               {"on the lower limit", 480, false},
               {"at the set point", 500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sample(500, 20, c.mvalue);
    ASSERT_GT(dots->dataCount(), 0);
    const QCPGraphData newest = *(dots->data()->constEnd() - 1);
    EXPECT_EQ(newest.key, 0.0) << "the dot lies on the newest sample";
    if (c.dotted) {
      EXPECT_EQ(newest.value, c.mvalue);
    } else {
      EXPECT_TRUE(std::isnan(newest.value)) << newest.value;
    }
  }
}

TEST_F(StripChart, PauseHoldsTheChartWhileRepliesComeAndResumeCatchesUp) {
  // Each drawing hands the chart 100 samples.
  const auto draws = [] { return std::lround(StripChartSamples(pHandle, PANEL_STRIPRaw) / 100.0); };
  const long drawsBefore = draws();
  std::vector<std::pair<double, double>> held;
  double samplesHeld = 0;
  long long countAtPause = 0;
  bool stillWhilePaused = false;
  int phase = 0;
  LoopDriver driver([&] {
    if (phase == 0) {
      if (draws() - drawsBefore < 3) return false;
      Change(pHandle, PANEL_TOGGBTN_StripPause, 1, EVENT_COMMIT);
      held = shownValues();
      samplesHeld = StripChartSamples(pHandle, PANEL_STRIPRaw);
      countAtPause = LiveStats().count();
      phase = 1;
      return false;
    }
    if (LiveStats().count() < countAtPause + 10) return false;  // replies keep coming
    stillWhilePaused = shownValues() == held &&
                       StripChartSamples(pHandle, PANEL_STRIPRaw) == samplesHeld;
    Change(pHandle, PANEL_TOGGBTN_StripPause, 0, EVENT_COMMIT);
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  ASSERT_FALSE(held.empty());
  EXPECT_TRUE(stillWhilePaused);
  // After resume the chart shows the history as the loop has filled it meanwhile.
  const QCPGraphData newest = *(plot()->graph(3)->data()->constEnd() - 1);
  EXPECT_EQ(newest.key, 0.0);
  EXPECT_EQ(newest.value, StripHistory()[strip::kHistory - 2]);
  EXPECT_GT(StripChartSamples(pHandle, PANEL_STRIPRaw), samplesHeld);
}

// The user's wheel turn or drag moves the view; the tool's next samples leave it where the user
// put it, and Reset zoom brings back the automatic range.
TEST_F(StripChart, WheelAndDragMoveTheViewUntilReset) {
  ccdvirtpixel = 1024;
  parameter[13] = 0;
  SetCtrlVal(pHandle, PANEL_BINSWStripZoom, 0);
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 1);
  plot()->replot();  // lays out the axis rect the mouse acts on
  const auto send = [](QObject* to, QEvent&& e) { QCoreApplication::sendEvent(to, &e); };
  const struct {
    const char* name;
    std::function<void(QCustomPlot*, QPointF)> gesture;
  } cases[] = {
      {"wheel",
       [&](QCustomPlot* p, QPointF at) {
         send(p, QWheelEvent(at, p->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false));
       }},
      {"drag",
       [&](QCustomPlot* p, QPointF at) {
         const QPointF to = at + QPointF(60, 40);
         send(p, QMouseEvent(QEvent::MouseButtonPress, at, p->mapToGlobal(at), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier));
         send(p, QMouseEvent(QEvent::MouseMove, to, p->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier));
         send(p, QMouseEvent(QEvent::MouseButtonRelease, to, p->mapToGlobal(to), Qt::LeftButton,
                             Qt::NoButton, Qt::NoModifier));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sample(500, 60, 510);
    const QCPRange autoX = plot()->xAxis->range(), autoY = plot()->yAxis->range();
    EXPECT_EQ(autoX, QCPRange(1 - strip::kPointsPerScreen, 0));
    EXPECT_EQ(autoY, QCPRange(0, 1024));
    c.gesture(plot(), plot()->axisRect()->rect().center());
    const QCPRange userX = plot()->xAxis->range(), userY = plot()->yAxis->range();
    EXPECT_NE(userX, autoX);
    EXPECT_NE(userY, autoY);
    sample(500, 60, 510);
    EXPECT_EQ(plot()->xAxis->range(), userX) << "the next sample keeps the user's view";
    EXPECT_EQ(plot()->yAxis->range(), userY);
    Click(pHandle, PANEL_BTNStripReset);
    EXPECT_EQ(plot()->xAxis->range(), autoX);
    EXPECT_EQ(plot()->yAxis->range(), autoY);
  }
}

}  // namespace
