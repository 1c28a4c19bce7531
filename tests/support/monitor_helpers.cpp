#include "tests/support/monitor_helpers.h"

#include <qcustomplot.h>

#include <QTimer>
#include <cmath>

#include "state/controls.h"
#include "state/globals.h"
#include "monitor/live_stats.h"
#include "monitor/strip_chart.h"
#include "tests/support/tool_fixture.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "core/scaling.h"
#include "platform/ui_test_hooks.h"

struct LoopDriver::Impl {
  QTimer timer;
  std::function<bool()> step;
  double start = 0, limit = 0;
  bool safety = false;
  bool done = false;
};

LoopDriver::LoopDriver(std::function<bool()> step, double limit) : d(new Impl) {
  d->step = std::move(step);
  d->start = Timer();
  d->limit = limit;
  d->timer.setInterval(2);
  QObject::connect(&d->timer, &QTimer::timeout, [this] {
    if (Timer() - d->start > d->limit) {
      d->safety = true;
      stop_flag = 1;
      d->timer.stop();
      return;
    }
    // After the step is done the timer stays on as the safety stop alone.
    if (!d->done) d->done = d->step();
  });
  d->timer.start();
}

LoopDriver::~LoopDriver() { delete d; }
bool LoopDriver::safetyStopUsed() const { return d->safety; }

void RunLoopUntilCounted(int replies) {
  LoopDriver driver([&] {
    if (LiveStats().count() < replies) return false;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, 30.0);  // a safety stop only: sanitized builds on a loaded machine poll slowly
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
}

int CountOrders(const std::vector<sim::ReceivedFrame>& frames, int order) {
  int n = 0;
  for (const auto& f : frames) n += f.order == order;
  return n;
}

int RepliesKept() { return static_cast<int>(StripSamplesPushed()); }

bool Dimmed(int panel, int control) {
  int dimmed = 0;
  GetCtrlAttribute(panel, control, ATTR_DIMMED, &dimmed);
  return dimmed != 0;
}

std::vector<uint16_t> ShownThresholdLine() {
  const uint16_t level = scaling::ThresholdOnAxis(thdPercent, YAXISMAX);
  return std::vector<uint16_t>(kCurvePoints, level > YAXISMAX ? YAXISMAX : level);
}
