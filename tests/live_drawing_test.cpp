// What the live views put on the screen: the graphs redraw only their data layer between
// axis changes, so the painted picture is checked pixel by pixel after data-only changes,
// after an axis change and when new plots join; the strip chart keeps its time axis and takes
// its points whole. (The number boxes are checked in indicator_access_test.)
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QImage>
#include <utility>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "platform/widgets/live_plot.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/tool_fixture.h"

namespace {

constexpr int kRed = 0xFF0000;
constexpr int kGreen = 0x00FF00;

class LiveDrawing : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    ASSERT_EQ(startResult, 0);
    plot = CtrlPlot(pHandle, PANEL_GRAPHBar);
    ASSERT_NE(plot, nullptr);
    SetAxisScalingMode(pHandle, PANEL_GRAPHBar, VAL_XAXIS, VAL_MANUAL, 1.0, 1024.0);
    SetAxisScalingMode(pHandle, PANEL_GRAPHBar, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 1.0);
    DeleteGraphPlot(pHandle, PANEL_GRAPHBar, kAllPlots, VAL_DELAYED_DRAW);
    QObject::connect(plot, &QCustomPlot::beforeReplot, [this] { ++fullReplots; });
  }
  // Handles events until every change to the plot has been drawn.
  void settle() {
    auto* live = qobject_cast<LivePlot*>(plot);
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(PumpUntil([live] { return !live->redrawPending(); }, 2.0)) << "redraw never came";
  }
  // The colour painted at a point of the graph, once the changes are drawn.
  int colourAt(double x, double y) {
    settle();
    const QImage picture = plot->grab().toImage();
    const int px = static_cast<int>(plot->xAxis->coordToPixel(x));
    const int py = static_cast<int>(plot->yAxis->coordToPixel(y));
    return static_cast<int>(picture.pixel(px, py) & 0xFFFFFF);
  }
  // The strip below the graph that holds the x tick labels, as painted.
  QImage labels() {
    settle();
    const QRect area = plot->axisRect()->rect();
    return plot->grab().toImage().copy(area.left(), area.bottom() + 2, area.width(), plot->height() - area.bottom() - 2);
  }
  QCustomPlot* plot = nullptr;
  int fullReplots = 0;  // replots of the whole plot, axes and all
};

TEST_F(LiveDrawing, EachDataChangeAndEachAxisChangeIsPainted) {
  PlotRectangle(pHandle, PANEL_GRAPHBar, 100, 0.2, 200, 0.8, kRed, kRed);
  EXPECT_EQ(colourAt(150, 0.5), kRed);

  // Data only: the old rectangle is gone from the picture, the new one is there.
  DeleteGraphPlot(pHandle, PANEL_GRAPHBar, kAllPlots, VAL_DELAYED_DRAW);
  PlotRectangle(pHandle, PANEL_GRAPHBar, 600, 0.2, 700, 0.8, kRed, kRed);
  EXPECT_NE(colourAt(150, 0.5), kRed);
  EXPECT_EQ(colourAt(650, 0.5), kRed);

  // Data-only changes redraw the data layer alone, however many come.
  const int fullBefore = fullReplots;
  for (int i = 0; i < 5; ++i) {
    DeleteGraphPlot(pHandle, PANEL_GRAPHBar, kAllPlots, VAL_DELAYED_DRAW);
    PlotRectangle(pHandle, PANEL_GRAPHBar, 600, 0.2, 700, 0.8, kRed, kRed);
    ProcessSystemEvents();
  }
  EXPECT_EQ(colourAt(650, 0.5), kRed);
  EXPECT_EQ(fullReplots, fullBefore) << "a data change replotted the axes";

  // An axis change redraws the axes (the tick labels below the graph change) and moves the data.
  const double oldPixel = plot->xAxis->coordToPixel(650);
  const QImage labelsBefore = labels();
  SetAxisScalingMode(pHandle, PANEL_GRAPHBar, VAL_XAXIS, VAL_MANUAL, 1.0, 2048.0);
  EXPECT_EQ(colourAt(650, 0.5), kRed);
  EXPECT_NE(colourAt(plot->xAxis->pixelToCoord(oldPixel), 0.5), kRed);
  EXPECT_NE(labels(), labelsBefore) << "tick labels not redrawn";
  EXPECT_GT(fullReplots, fullBefore);
}

TEST_F(LiveDrawing, CursorStaysAboveRectanglesThatJoinLater) {
  // The cursor exists before the rectangles: new rectangles must not cover it.
  SetGraphCursor(pHandle, PANEL_GRAPHBar, 1, 650, 0.5);
  for (int i = 0; i < 3; ++i)
    PlotRectangle(pHandle, PANEL_GRAPHBar, 600, 0.2, 700, 0.8, kGreen, kGreen);
  EXPECT_EQ(colourAt(650, 0.5), kRed) << "cursor hidden under a rectangle";
  EXPECT_EQ(colourAt(620, 0.5), kGreen);
}

// A strip chart on its time axis is handed its traces whole at every drawing: each time the
// points are exactly what it was given, more or fewer than before, and only its data layer is
// drawn again; a paused chart keeps its points.
TEST_F(LiveDrawing, StripChartKeepsItsAxisAndTakesItsTracesWhole) {
  QCustomPlot* strip = CtrlPlot(pHandle, PANEL_STRIPRaw);
  int full = 0;
  QObject::connect(strip, &QCustomPlot::beforeReplot, [&full] { ++full; });
  SetStripChartSpan(pHandle, PANEL_STRIPRaw, 600);
  EXPECT_EQ(strip->xAxis->range(), QCPRange(-600, 0));
  EXPECT_EQ(strip->xAxis->label().toStdString(), "Time before now (min:s)");
  const double x[4] = {-3, -2, -1, 0}, y[4] = {10, 20, 30, 40};
  const auto draw = [&](int first, int count) {
    const StripTrace trace{x + first, y + first, count};
    return PlotStripTraces(pHandle, PANEL_STRIPRaw, &trace, 1, StripTrace{nullptr, nullptr, 0});
  };
  const auto shown = [&] {
    std::vector<std::pair<double, double>> points;
    for (auto it = strip->graph(0)->data()->constBegin(); it != strip->graph(0)->data()->constEnd(); ++it)
      points.emplace_back(it->key, it->value);
    return points;
  };
  const long drawsBefore = StripChartDraws(pHandle, PANEL_STRIPRaw);
  ASSERT_EQ(draw(0, 4), 0);
  PumpUntil([&] { return !qobject_cast<LivePlot*>(strip)->redrawPending(); }, 2.0);
  const int fullBefore = full;
  ASSERT_EQ(draw(2, 2), 0);
  EXPECT_EQ(shown(), (std::vector<std::pair<double, double>>{{-1, 30}, {0, 40}}));
  ASSERT_EQ(draw(1, 3), 0);
  EXPECT_EQ(shown(), (std::vector<std::pair<double, double>>{{-2, 20}, {-1, 30}, {0, 40}}));
  PumpUntil([&] { return !qobject_cast<LivePlot*>(strip)->redrawPending(); }, 2.0);
  EXPECT_EQ(full, fullBefore) << "new points replotted the axes";
  EXPECT_EQ(strip->xAxis->range(), QCPRange(-600, 0));
  EXPECT_EQ(StripChartDraws(pHandle, PANEL_STRIPRaw) - drawsBefore, 3);

  SetStripChartPaused(pHandle, PANEL_STRIPRaw, 1);
  draw(0, 1);
  EXPECT_EQ(shown().size(), 3u);
  SetStripChartPaused(pHandle, PANEL_STRIPRaw, 0);
  draw(0, 0);
  EXPECT_TRUE(shown().empty());
}

}  // namespace
