// The raw-value strip chart: only measured samples on a time axis, the history length, the
// y range the zoom switch chooses, the legend, the out-of-tolerance dots, pause, and the
// user's zoom and drag.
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
#include "core/strip_history.h"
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
  QCPGraph* measured() { return graphNamed("measured value"); }
  // The points of the measured-value trace: (seconds before now, value).
  std::vector<std::pair<double, double>> shownValues() {
    std::vector<std::pair<double, double>> points;
    for (auto it = measured()->data()->constBegin(); it != measured()->data()->constEnd(); ++it)
      points.emplace_back(it->key, it->value);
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

// Against the sensor at the pace of a real line: the run loop is stopped after its third reply.
class FreshRun : public PacedToolFixture {
 protected:
  QCustomPlot* plot() { return CtrlPlot(pHandle, PANEL_STRIPRaw); }
};

// A new window's first run shows the replies it has had, oldest at the left, the newest at 0
// (now) on the time axis: no history of zeros, no point carried round from the right edge.
TEST_F(FreshRun, TheChartHoldsExactlyTheMeasuredSamples) {
  ASSERT_EQ(startResult, 0);
  LoopDriver driver([] {
    if (RepliesKept() < 3) return false;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  ASSERT_EQ(RepliesKept(), 3);
  const strip::History& history = StripHistory();
  ASSERT_EQ(history.count, 3);
  const double now = history.at(2).t;
  ASSERT_GE(plot()->graphCount(), 6);
  for (int i = 0; i < 5; ++i) {
    QCPGraph* g = plot()->graph(i);
    SCOPED_TRACE(g->name().toStdString());
    ASSERT_EQ(g->dataCount(), 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(g->data()->at(k)->key, history.at(k).t - now) << "sample " << k;
      EXPECT_GT(g->data()->at(k)->value, 0.0) << "sample " << k;
    }
  }
  EXPECT_EQ(plot()->graph(4)->name().toStdString(), "measured value");
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(plot()->graph(4)->data()->at(k)->value, history.at(k).v[strip::kMeasured]);
  EXPECT_LT(plot()->graph(4)->data()->at(0)->key, 0.0);
  EXPECT_EQ(plot()->graph(4)->data()->at(2)->key, 0.0);
  EXPECT_EQ(plot()->xAxis->range(), QCPRange(-60, 0)) << "a minute unless chosen otherwise";
}

// Each trace has a colour of its own (the two limits are one band), and the measured value is
// drawn over the output value, which is often the same.
TEST_F(StripChart, EachTraceHasAColourOfItsOwn) {
  sample(500, 20, 510);
  const char* names[] = {"tolerance band", "set point", "output value", "measured value",
                         "out of tolerance"};
  std::vector<QRgb> colours;
  for (const char* name : names) {
    QCPGraph* g = graphNamed(name);
    ASSERT_NE(g, nullptr) << name;
    colours.push_back(g->pen().color().rgb());
  }
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end());
  EXPECT_EQ(plot()->graph(1)->pen().color(), plot()->graph(0)->pen().color()) << "the band";
  int output = -1, value = -1;
  for (int i = 0; i < plot()->graphCount(); ++i) {
    if (plot()->graph(i) == graphNamed("output value")) output = i;
    if (plot()->graph(i) == measured()) value = i;
  }
  EXPECT_LT(output, value);
}

// The history length: its choices, the time axis that follows, and the choice kept for the
// next start.
TEST_F(StripChart, TheHistoryLengthSetsTheTimeAxisAndIsRemembered) {
  const struct {
    int choice;
    double seconds;
    const char* label;
  } cases[] = {{0, 10, "Time before now (s)"},
               {1, 60, "Time before now (s)"},
               {2, 600, "Time before now (min:s)"},
               {3, 3600, "Time before now (min:s)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    Change(pHandle, PANEL_RINGStripHistory, c.choice, EVENT_COMMIT);
    EXPECT_EQ(plot()->xAxis->range(), QCPRange(-c.seconds, 0));
    EXPECT_EQ(plot()->xAxis->label().toStdString(), c.label);
    EXPECT_EQ(StripSpanSeconds(), c.seconds);
  }
  // Tick labels count the time before now, without a minus sign.
  plot()->replot();
  const QVector<QString> ticks = plot()->xAxis->tickVectorLabels();
  ASSERT_FALSE(ticks.isEmpty());
  EXPECT_TRUE(ticks.contains(QStringLiteral("30:00"))) << ticks.join(' ').toStdString();
  for (const QString& t : ticks) EXPECT_FALSE(t.startsWith('-')) << t.toStdString();

  Change(pHandle, PANEL_RINGStripHistory, 2, EVENT_COMMIT);
  SetCtrlVal(pHandle, PANEL_RINGStripHistory, 0);
  SetUpStripChart();  // as at the next start
  EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_RINGStripHistory), 2);
  EXPECT_EQ(plot()->xAxis->range(), QCPRange(-600, 0));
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
  EXPECT_NE(dotColour.rgb(), measured()->pen().color().rgb());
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
    const bool atNewest = dots->dataCount() > 0 && (dots->data()->constEnd() - 1)->key == 0.0;
    EXPECT_EQ(atNewest, c.dotted);
    if (c.dotted && atNewest) {
      EXPECT_EQ((dots->data()->constEnd() - 1)->value, c.mvalue);
    }
  }
}

TEST_F(StripChart, PauseHoldsTheChartWhileRepliesComeAndResumeCatchesUp) {
  const auto draws = [] { return StripChartDraws(pHandle, PANEL_STRIPRaw); };
  const long drawsBefore = draws();
  std::vector<std::pair<double, double>> held;
  long samplesHeld = 0;
  long long countAtPause = 0;
  bool stillWhilePaused = false;
  int phase = 0;
  LoopDriver driver([&] {
    if (phase == 0) {
      if (draws() - drawsBefore < 3) return false;
      Change(pHandle, PANEL_TOGGBTN_StripPause, 1, EVENT_COMMIT);
      held = shownValues();
      samplesHeld = draws();
      countAtPause = LiveStats().count();
      phase = 1;
      return false;
    }
    if (LiveStats().count() < countAtPause + 10) return false;  // replies keep coming
    stillWhilePaused = shownValues() == held &&
                       draws() == samplesHeld;
    Change(pHandle, PANEL_TOGGBTN_StripPause, 0, EVENT_COMMIT);
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  ASSERT_FALSE(held.empty());
  EXPECT_TRUE(stillWhilePaused);
  // After resume the chart shows the history as the loop has filled it meanwhile.
  const QCPGraphData newest = *(measured()->data()->constEnd() - 1);
  EXPECT_EQ(newest.key, 0.0);
  EXPECT_EQ(newest.value, StripHistory().at(StripHistory().count - 1).v[strip::kMeasured]);
  EXPECT_LE(measured()->dataCount(), StripHistory().count);
  EXPECT_GT(draws(), samplesHeld);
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
    EXPECT_EQ(autoX, QCPRange(-60, 0));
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
