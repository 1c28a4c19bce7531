// The identities the virtual sensor can take: one per case the tool tells apart by
// hardware and firmware information (CCD type, resolution, virtual pixels, board, firmware).
#pragma once
#include <string>
#include <vector>

#include "sim/virtual_sensor.h"

namespace sim {

struct Scenario {
  std::string name;
  std::string description;
  Identity identity;
};

// All scenarios, "default" first.
const std::vector<Scenario>& allScenarios();
// Null for an unknown name.
const Scenario* findScenario(const std::string& name);

}  // namespace sim
