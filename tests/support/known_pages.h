// Parameter pages for the virtual sensor that pass every display check with the default
// identity (1024 sub-pixels), so the panels show them unchanged after a read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "state/globals.h"
#include "tests/support/tool_fixture.h"

namespace {

const uint16_t kRam0[15] = {600, 40, 0, 2, 11, 900, 400, 33, 321, 1, 3, 1, 0, 2, 0};
const uint16_t kRam1[15] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                            1536, 0, 29950, 0};  // slope 1.5, offset -50
const uint16_t kEe0[15] = {300, 70, 1, 1, 5, 1000, 512, 64, 1000, 2, 7, 0, 1, 3, 0};
const uint16_t kEe1[15] = {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211,
                           2048, 0, 30100, 0};  // slope 2, offset 100

// The tool against a sensor that holds the known pages in RAM and EEPROM before it starts.
class KnownPagesFixture : public ToolFixture {
 protected:
  void prepareSensor() override {
    sensor->setRamPage(0, kRam0);
    sensor->setRamPage(1, kRam1);
    sensor->setEepromPage(0, kEe0);
    sensor->setEepromPage(1, kEe1);
  }
  // A second virtual sensor, answering at once, for the sub-commands the test runs beside the
  // window; its RAM holds `page0` and `page1`. Null when it cannot start.
  static std::unique_ptr<sim::VirtualSensor> startCommandLineSensor(const uint16_t* page0,
                                                                     const uint16_t* page1) {
    sim::Options o;
    o.paced = false;
    auto cli = std::make_unique<sim::VirtualSensor>(o);
    if (!cli->start()) return nullptr;
    cli->setRamPage(0, page0);
    cli->setRamPage(1, page1);
    return cli;
  }
  // A target radio button, as the user picks it.
  void choose(int radio) { Change(pHandle, radio, 1); }
  // The page requests (order codes 1 to 4) among the frames the sensor received since the
  // last clear.
  std::vector<sim::ReceivedFrame> pageFrames() const {
    std::vector<sim::ReceivedFrame> out;
    for (const sim::ReceivedFrame& f : sensor->receivedFrames())
      if (f.order >= 1 && f.order <= 4) out.push_back(f);
    return out;
  }
};

}  // namespace
