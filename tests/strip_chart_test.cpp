// The raw-value strip chart: what the chart is handed at each call and the y range the zoom
// switch chooses.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "monitor/strip_chart.h"
#include "core/strip_math.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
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

}  // namespace
