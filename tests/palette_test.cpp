// The window is legible under a light and a dark palette: the status line, the Stop button's
// red text and the graphs take their colours from the palette (or against it), so text and
// plot lines always stand out from what lies behind them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "state/controls.h"
#include "state/globals.h"
#include "monitor/bar_graph.h"
#include "monitor/strip_chart.h"
#include "monitor/video_view.h"
#include "tests/support/tool_fixture.h"

namespace {

double luminance(QRgb c) {
  const auto lin = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast against `background` of any pixel in `area` of the image.
double strongest(const QImage& image, QRect area, QRgb background) {
  double best = 1.0;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      best = std::max(best, contrast(image.pixel(x, y), background));
  return best;
}

class Palette : public ToolFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    saved = std::make_unique<QPalette>(QApplication::palette());
    savedStyle = QApplication::style()->name();
    if (GetParam()) UseDarkPalette();
    ToolFixture::SetUp();
  }
  void TearDown() override {
    ToolFixture::TearDown();
    QApplication::setStyle(savedStyle);
    QApplication::setPalette(*saved);
  }
  static QImage look(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  std::unique_ptr<QPalette> saved;
  QString savedStyle;
};

TEST_P(Palette, TextStandsOutFromItsBackground) {
  QWidget* status = CtrlWidget(pHandle, PANEL_TXTStatus);
  const QImage statusImage = look(status);
  // Inside the frame: the label's own background and its text.
  const QRect inside = status->rect().adjusted(3, 3, -3, -3);
  const QRgb statusBack = statusImage.pixel(status->width() - 4, status->height() / 2);
  EXPECT_GE(strongest(statusImage, inside, statusBack), 4.5) << "status line";

  QWidget* stop = CtrlWidget(pHandle, PANEL_BTNStop);
  const QImage stopImage = look(stop);
  const QRgb stopBack = stopImage.pixel(6, stop->height() / 2);
  // Large bold text: 3 to 1 is legible.
  EXPECT_GE(strongest(stopImage, stop->rect().adjusted(4, 4, -4, -4), stopBack), 3.0) << "Stop";

  auto* plot = CtrlPlot(pHandle, PANEL_GRAPHVideo);
  plot->replot();
  const QImage plotImage = look(plot);
  const QRgb plotBack = plotImage.pixel(1, 1);
  EXPECT_EQ(QColor(plotBack), plot->palette().color(QPalette::Base)) << "the plot's background";
  // The y axis with its tick labels and its name, left of the drawing area.
  const QRect axis(0, 0, plot->axisRect()->left(), plot->height());
  EXPECT_GE(strongest(plotImage, axis, plotBack), 4.5) << "the axis of the video graph";
}

// Every line of every graph, as the live views draw them, stands out from the plot's
// background by at least 3 to 1: the strip chart's traces and out-of-tolerance dots, the video
// curve and its threshold, the bar graph's cursors.
TEST_P(Palette, EveryPlotLineStandsOutFromThePlotBackground) {
  ccdvirtpixel = 1024;
  parameter[9] = 500;
  parameter[10] = 20;
  Mvalue = 560;
  PlotRAWGraphX8();
  Mvalue = 510;
  PlotRAWGraphX8();
  PlotVIDEOCurve(adcbuf, thdArray, xArray);
  Ledge = 300;
  Redge = 700;
  edcnt = 2;
  PlotVIDEOBarGraph();
  for (int control : {PANEL_STRIPRaw, PANEL_GRAPHVideo, PANEL_GRAPHBar}) {
    QCustomPlot* plot = CtrlPlot(pHandle, control);
    const QColor back = plot->palette().color(QPalette::Base);
    int lines = 0;
    for (int i = 0; i < plot->graphCount(); ++i) {
      QCPGraph* g = plot->graph(i);
      // A filled box in a legend stands for filled bars, not for a line.
      if (g->brush().style() != Qt::NoBrush) continue;
      if (g->dataCount() == 0 && !plot->legend->hasItemWithPlottable(g)) continue;
      ++lines;
      SCOPED_TRACE(g->name().toStdString());
      EXPECT_GE(contrast(g->pen().color().rgb(), back.rgb()), 3.0)
          << g->pen().color().name().toStdString() << " on " << back.name().toStdString();
      if (!g->scatterStyle().pixmap().isNull()) {
        const QImage dot = g->scatterStyle().pixmap().toImage();
        EXPECT_GE(contrast(dot.pixel(dot.width() / 2, dot.height() / 2), back.rgb()), 3.0);
      }
    }
    for (int i = 0; i < plot->itemCount(); ++i)
      if (auto* line = qobject_cast<QCPItemStraightLine*>(plot->item(i))) {
        ++lines;
        EXPECT_GE(contrast(line->pen().color().rgb(), back.rgb()), 3.0)
            << "cursor " << line->pen().color().name().toStdString();
      }
    EXPECT_GE(lines, 2) << "graph " << control;
  }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, Palette, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "Dark" : "Light");
                         });

}  // namespace
