// The window is legible under a light and a dark palette: the status line, the Stop button's
// red text and the graphs take their colours from the palette (or against it), so text always
// stands out from what lies behind it.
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

INSTANTIATE_TEST_SUITE_P(LightAndDark, Palette, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "Dark" : "Light");
                         });

}  // namespace
