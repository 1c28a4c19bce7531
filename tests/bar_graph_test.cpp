// The bar graph of the CCD line as drawn: cursors and rectangles read back from the graph,
// red under green, the indicators and the anaMin correction.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "monitor/bar_graph.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/tool_fixture.h"

namespace {

// One rectangle's expected x extent. It uses doubles because the graph reads coordinates back as
// doubles.
struct Span { double from, to; };

struct BarCase {
  const char* name;
  // mode, p9 and p10 go into parameter[6], [9] and [10]. pixB, pixE and sub go into the identity
  // globals, and the rest go into the live values.
  int mode, ledge, redge, edcnt, mvstart, mvend, p9, p10, pixB, pixE, sub;
  double cursor1;
  std::vector<Span> red, green;
};

// gtest calls PrintTo to show a parameter, so a failure names the row instead of dumping its
// bytes.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

// A few rows of the geometry (tested row by row in bar_geometry_pure_test) as the graph
// draws them: two windows, none, and a single red bar.
const BarCase kCases[] = {
    {"DistanceModeCentresTwoWindowsOnTheMiddle", 2, 300, 700, 2, 0, 0, 400, 40, 1, 1024, 1024,
     500, {{1, 300}, {700, 1024}}, {{280, 320}, {680, 720}}},
    {"DistanceModeWithoutEdgesHasNoGreen", 2, 300, 700, 0, 0, 0, 400, 40, 1, 1024, 1024, 500,
     {{1, 300}, {700, 1024}}, {}},
    {"OneEdgeWithStartBeforeEndShadesToPixE", 0, 300, 0, 1, 5, 9, 500, 50, 1, 900, 1024, 300,
     {{300, 900}}, {{450, 550}}},
};

// ToolFixture supplies the loaded panels and globals, and WithParamInterface supplies each
// BarCase.
class BarGraph : public ToolFixture, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarGraph, CursorsAndBarsAsDrawn) {
  const BarCase& c = GetParam();
  parameter[6] = c.mode;
  parameter[7] = 0;     // outside the window: cursors 2 and 3 still go to the parameter words
  parameter[8] = 5000;
  parameter[9] = c.p9;
  parameter[10] = c.p10;
  Ledge = c.ledge;
  Redge = c.redge;
  edcnt = c.edcnt;
  mvstart = c.mvstart;
  mvend = c.mvend;
  pixB = c.pixB;
  pixE = c.pixE;
  ccdsubpixel = c.sub;
  // Draws only from the globals set above, so the expected values follow from this row alone.
  PlotVIDEOBarGraph();

  double x = -1, y = -1;
  GetGraphCursor(pHandle, PANEL_GRAPHBar, 1, &x, &y);
  EXPECT_EQ(x, c.cursor1);
  EXPECT_EQ(y, 0.75);
  GetGraphCursor(pHandle, PANEL_GRAPHBar, 2, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0.75);
  GetGraphCursor(pHandle, PANEL_GRAPHBar, 3, &x, &y);
  EXPECT_EQ(x, 5000);

  PlottedRect rects[8];
  // Reads back at most 8 rectangles. The count must equal red plus green exactly, so a missing or
  // extra bar fails here before any index is used.
  const int n = GraphRectangles(pHandle, PANEL_GRAPHBar, rects, 8);
  ASSERT_EQ(n, static_cast<int>(c.red.size() + c.green.size()));
  // Red first, green after, so the windows lie on top.
  for (size_t i = 0; i < c.red.size(); ++i) {
    const PlottedRect& r = rects[i];
    EXPECT_EQ(r.x1, c.red[i].from) << "red " << i;
    EXPECT_EQ(r.x2, c.red[i].to) << "red " << i;
    // Red spans 0.25 to 1.0 and green spans 0.0 to 0.35, so the two overlap between 0.25 and 0.35.
    // That overlap is why red must be drawn before green.
    EXPECT_EQ(r.y1, 0.25);
    EXPECT_EQ(r.y2, 1.0);
    EXPECT_EQ(r.frameColor, 0xff0000);
    EXPECT_EQ(r.fillColor, 0xff0000);
  }
  for (size_t i = 0; i < c.green.size(); ++i) {
    const PlottedRect& r = rects[c.red.size() + i];
    EXPECT_EQ(r.x1, c.green[i].from) << "green " << i;
    EXPECT_EQ(r.x2, c.green[i].to) << "green " << i;
    EXPECT_EQ(r.y1, 0.0);
    EXPECT_EQ(r.y2, 0.35);
    EXPECT_EQ(r.frameColor, 0x00ff00);
    EXPECT_EQ(r.fillColor, 0x00ff00);
  }
}

// Names each instance after its row, so a failing case shows up by name.
INSTANTIATE_TEST_SUITE_P(Drawn, BarGraph, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class BarIndicators : public ToolFixture {
 protected:
  int shown(int panel, int control) {
    int v = -1;
    GetCtrlVal(panel, control, &v);
    return v;
  }
};

// anaMin equal to ccdsubpixel (1024) is replaced by 1, while 1023 is kept as it is. CheckStep1
// copies Mvalue into NUMMvalueStep1. While CheckStep2 is off, NUMMvalueStep2 keeps its 7.
TEST_F(BarIndicators, ShowTheRawValuesAndCorrectAnEmptyMinimum) {
  Ledge = 111;
  Redge = 222;
  Mvalue = 333;
  // 131071 needs 17 bits, so the indicator must show umValue without cutting it to 16 bits.
  umValue = 131071;
  parameter[10] = 44;
  anaMax = 555;
  ccdsubpixel = 1024;
  anaMin = 1024;  // the sensor's empty minimum
  SetCtrlVal(pCalib, CALIB_CheckStep1, 1);
  SetCtrlVal(pCalib, CALIB_CheckStep2, 0);
  SetCtrlVal(pCalib, CALIB_NUMMvalueStep2, 7);
  PlotVIDEOBarGraph();
  EXPECT_EQ(shown(pHandle, PANEL_NUMLedge), 111);
  EXPECT_EQ(shown(pHandle, PANEL_NUMRedge), 222);
  EXPECT_EQ(shown(pHandle, PANEL_NUMMvalue), 333);
  EXPECT_EQ(shown(pHandle, PANEL_NUMMvalue2), 333);
  EXPECT_EQ(shown(pHandle, PANEL_NUMMicron), 131071);
  EXPECT_EQ(shown(pHandle, PANEL_NUMTolerance), 44);
  EXPECT_EQ(shown(pHandle, PANEL_NUMAnaMax), 555);
  EXPECT_EQ(anaMin, 1) << "the correction changes the value itself, for the strip chart";
  EXPECT_EQ(shown(pHandle, PANEL_NUMAnaMin), 1);
  EXPECT_EQ(shown(pCalib, CALIB_NUMMvalueStep1), 333);
  EXPECT_EQ(shown(pCalib, CALIB_NUMMvalueStep2), 7) << "step 2 not selected";

  SetCtrlVal(pCalib, CALIB_CheckStep2, 1);
  anaMin = 1023;
  Mvalue = 444;
  PlotVIDEOBarGraph();
  EXPECT_EQ(anaMin, 1023);
  EXPECT_EQ(shown(pCalib, CALIB_NUMMvalueStep1), 444);
  EXPECT_EQ(shown(pCalib, CALIB_NUMMvalueStep2), 444);
}

TEST_F(BarIndicators, EveryCallReplacesThePlotsAndSetsTheAxes) {
  ccdsubpixel = 2048;
  parameter[6] = 0;
  edcnt = 2;
  // Three calls leave 3 plots and not 9, so each call replaces the earlier plots instead of adding
  // to them.
  for (int i = 0; i < 3; ++i) PlotVIDEOBarGraph();
  EXPECT_EQ(GraphPlotCount(pHandle, PANEL_GRAPHBar), 3);  // two red bars, one green window
  QCustomPlot* plot = CtrlPlot(pHandle, PANEL_GRAPHBar);
  ASSERT_NE(plot, nullptr);
  // The x axis runs from 1 to ccdsubpixel (2048 here), while the y axis stays fixed at 0 to 1.
  EXPECT_EQ(plot->xAxis->range().lower, 1.0);
  EXPECT_EQ(plot->xAxis->range().upper, 2048.0);
  EXPECT_EQ(plot->yAxis->range().lower, 0.0);
  EXPECT_EQ(plot->yAxis->range().upper, 1.0);
}

}  // namespace
