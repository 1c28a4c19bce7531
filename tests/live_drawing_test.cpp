// What the live views put on the screen: the graphs redraw only their data layer between
// axis changes, so the painted picture is checked pixel by pixel after data-only changes,
// after an axis change and when new plots join; the strip chart keeps its axis and moves its
// points. (The number boxes are checked in indicator_access_test.)
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QImage>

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

TEST_F(LiveDrawing, StripChartKeepsItsAxisAndAgesItsPoints) {
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_POINTS_PER_SCREEN, 101);
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_NUM_TRACES, 1);
  QCustomPlot* strip = CtrlPlot(pHandle, PANEL_STRIPRaw);
  const double before = StripChartSamples(pHandle, PANEL_STRIPRaw);
  double values[150];
  for (int i = 0; i < 150; ++i) values[i] = i;
  PlotStripChart(pHandle, PANEL_STRIPRaw, values, 150, 0, 0);
  PlotStripChart(pHandle, PANEL_STRIPRaw, values, 1, 0, 0);

  EXPECT_EQ(StripChartSamples(pHandle, PANEL_STRIPRaw) - before, 151);
  EXPECT_EQ(strip->xAxis->range().lower, -100.0);
  EXPECT_EQ(strip->xAxis->range().upper, 0.0);
  const auto data = strip->graph(0)->data();
  ASSERT_EQ(data->size(), 101);
  EXPECT_EQ(data->at(100)->key, 0.0);   // the newest, at the right edge
  EXPECT_EQ(data->at(100)->value, 0.0);
  EXPECT_EQ(data->at(0)->key, -100.0);  // 100 samples ago
  EXPECT_EQ(data->at(0)->value, 50.0);
}

}  // namespace
