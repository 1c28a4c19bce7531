// The out-of-tolerance dots of the strip chart sit on the point they mark, at scale 1 and at
// scale 2 (this program runs a second time with QT_SCALE_FACTOR=2).
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QImage>
#include <cmath>

#include "monitor/strip_chart.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/tool_fixture.h"

namespace {

using ChartDots = ToolFixture;

TEST_F(ChartDots, EachDotIsCentredOnItsPointAtAnyScale) {
  ASSERT_EQ(startResult, 0);
  ccdvirtpixel = 1024;
  parameter[13] = 0;
  parameter[9] = 500;
  parameter[10] = 20;
  SetCtrlVal(pHandle, PANEL_BINSWStripZoom, 0);  // 0 to 1024
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 1);
  SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, 0);
  for (int value : {250, 800}) {  // below and above the band
    Mvalue = value;
    PlotRAWGraphX8();
  }
  QCustomPlot* plot = CtrlPlot(pHandle, PANEL_STRIPRaw);
  QCPGraph* dots = nullptr;
  for (int i = 0; i < plot->graphCount(); ++i)
    if (plot->graph(i)->name() == QLatin1String("out of tolerance")) dots = plot->graph(i);
  ASSERT_NE(dots, nullptr);
  ASSERT_EQ(dots->dataCount(), 2);
  // The dots away from the plot's edges, where none is cut off.
  plot->xAxis->setRange(-1, 1);
  plot->replot();
  const QImage image = plot->grab().toImage();
  const double ratio = image.devicePixelRatio();
  const QRgb colour = dots->pen().color().rgb();
  for (auto it = dots->data()->constBegin(); it != dots->data()->constEnd(); ++it) {
    SCOPED_TRACE(it->value);
    const double px = plot->xAxis->coordToPixel(it->key);
    const double py = plot->yAxis->coordToPixel(it->value);
    // The centre of the dot's pixels within 10 logical pixels of its point.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = static_cast<int>((py - 10) * ratio); y <= (py + 10) * ratio; ++y)
      for (int x = static_cast<int>((px - 10) * ratio); x <= (px + 10) * ratio; ++x)
        if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
          sx += x + 0.5;
          sy += y + 0.5;
          ++n;
        }
    ASSERT_GT(n, 4) << "no dot near its point";
    EXPECT_NEAR(sx / n / ratio, px + 0.5, 1.0) << "dot left or right of its point";
    EXPECT_NEAR(sy / n / ratio, py + 0.5, 1.0) << "dot above or below its point";
  }
}

}  // namespace
