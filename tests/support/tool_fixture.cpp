#include "tests/support/tool_fixture.h"

#include "state/controls.h"
#include "state/globals.h"
#include "app/startup.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"

std::string LayoutPath() { return std::string(ORVEX_SOURCE_DIR) + "/app/ORVEXDizuzO300.uir"; }

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const double start = Timer();
  while (!done()) {
    if (Timer() - start > seconds) return false;
    ProcessSystemEvents();
  }
  return true;
}

void PumpFor(double seconds) {
  PumpUntil([] { return false; }, seconds);
}

std::string StatusLine() {
  char text[256] = "";
  GetCtrlVal(pHandle, PANEL_TXTStatus, text, sizeof text);
  return text;
}

void Click(int panel, int control) {
  SimulateCtrlEvent(panel, control, EVENT_LEFT_CLICK);
  SimulateCtrlEvent(panel, control, EVENT_COMMIT);
}

void ToolFixture::SetUp() {
  sensor = std::make_unique<sim::VirtualSensor>(sensorOptions());
  ASSERT_TRUE(sensor->start());
  prepareSensor();
  StartOptions options;
  options.ports = {sensor->slavePath()};
  options.layoutFile = LayoutPath();
  startResult = StartTool(options);
  ASSERT_EQ(startResult, 0);
}

void ToolFixture::TearDown() {
  if (startResult == 0) EndTool();
  ResetUserInterface();
  if (sensor) sensor->stop();
}
