// The register map's validity rules: what a PLC reads as "in tolerance" and "value fresh" for a
// value of a given age, with the sensor there or gone.
#include <gtest/gtest.h>

#include "core/register_map.h"

namespace {

struct ValidityRow {
  const char* name;
  bool connected;
  uint32_t sequence;
  double age;
  uint16_t measured;
  bool fresh, inTolerance;
  uint16_t ageRegister;
};

class Validity : public ::testing::TestWithParam<ValidityRow> {};

TEST_P(Validity, InToleranceOnlyWhileTheValueIsFresh) {
  const ValidityRow& row = GetParam();
  regmap::LiveValues v;
  v.connected = row.connected;
  v.sequence = row.sequence;
  v.ageSeconds = row.age;
  v.measured = row.measured;
  v.setPoint = 500;
  v.tolerance = 20;
  v.polling = true;
  bool bits[regmap::kDiscreteInputs];
  regmap::DiscreteInputs(v, 1.0, bits);
  uint16_t regs[regmap::kInputRegisters];
  regmap::InputRegisters(v, 1.0, regs);
  EXPECT_EQ(bits[regmap::kValueFresh], row.fresh);
  EXPECT_EQ(bits[regmap::kInToleranceBit], row.inTolerance);
  EXPECT_EQ(regs[regmap::kInTolerance], row.inTolerance ? 1 : 0);
  EXPECT_EQ(bits[regmap::kConnected], row.connected);
  EXPECT_EQ(regs[regmap::kMeasured], row.measured);  // the last value stays readable
  EXPECT_EQ(regs[regmap::kAgeMs], row.ageRegister);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Validity,
    ::testing::Values(
        ValidityRow{"FreshInsideTheBand", true, 7, 0.04, 510, true, true, 40},
        ValidityRow{"FreshOnTheBandsEdge", true, 7, 0.04, 480, true, true, 40},
        ValidityRow{"FreshOutsideTheBand", true, 7, 0.04, 479, true, false, 40},
        ValidityRow{"AtTheStaleAge", true, 7, 1.0, 510, true, true, 1000},
        ValidityRow{"OlderThanTheStaleAge", true, 7, 1.25, 510, false, false, 1250},
        ValidityRow{"SensorGoneWithAFreshValue", false, 7, 0.04, 510, false, false, 40},
        ValidityRow{"NoValueYet", true, 0, -1, 0, false, false, regmap::kAgeUnknown},
        ValidityRow{"AgeBeyondTheRegister", true, 7, 70.0, 510, false, false,
                    regmap::kAgeUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
