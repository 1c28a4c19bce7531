// The register map's validity rules: what a PLC reads as "in tolerance" and "value fresh" for a
// value of a given age, with the sensor there or gone.
#include <gtest/gtest.h>

#include "core/raw_csv.h"
#include "core/register_map.h"

namespace {

// One expected outcome per row: the test fills LiveValues from the first five fields and checks
// the fresh bit, the in-tolerance bit and register, and the age register (in milliseconds) against
// the rest.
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

// By the table, a value is fresh only with the sensor connected, a nonzero sequence and an age of
// at most the 1.0 s limit; in tolerance additionally needs the value within 500 ± 20.
TEST_P(Validity, InToleranceOnlyWhileTheValueIsFresh) {
  const ValidityRow& row = GetParam();
  regmap::LiveValues v;
  v.connected = row.connected;
  v.sequence = row.sequence;
  v.ageSeconds = row.age;
  v.measured = row.measured;
  // All rows share set point 500 and tolerance 20, a band of 480 to 520: 480 counts as inside, 479
  // as outside.
  v.setPoint = 500;
  v.tolerance = 20;
  v.polling = true;
  bool bits[regmap::kDiscreteInputs];
  // The 1.0 is the stale age in seconds: the row at age 1.0 is still fresh, the one at 1.25 is
  // not.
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

// Age 70.0 s would be 70000 ms, over a 16-bit register's 65535, so that row expects kAgeUnknown,
// like the row with no value yet (age -1, sequence 0).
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

// One reply followed from the sample the run loop decodes to input register 0 and a CSV row:
// both carry the reply's own fields, and both say "in tolerance" by the same rule.
struct SampleRow {
  // age is the time since the sample, added to its time 50.0 to form the moment the values are
  // taken.
  const char* name;
  uint16_t measured, setPoint, tolerance;
  double age;
  bool inTolerance;
};

class SampleToOutputs : public ::testing::TestWithParam<SampleRow> {};

TEST_P(SampleToOutputs, RegisterAndRowCarryTheReplysFields) {
  const SampleRow& row = GetParam();
  LiveSample sample;
  sample.values.mvalue = row.measured;
  sample.values.setPoint = row.setPoint;
  sample.values.tolerance = row.tolerance;
  sample.values.micrometres = -70000;  // negative micrometres travel as two words
  sample.values.ledge = 100;
  sample.sequence = 70001;             // past 16 bits
  sample.time = 50.0;
  // The rows put 520 and 500 ± 0 inside and 521 outside; SetPointNearZero expects 0 inside 5 ± 10,
  // where the lower limit is below zero.
  EXPECT_EQ(live::InTolerance(sample), row.inTolerance);

  regmap::LiveValues v = regmap::ValuesOf(&sample, 50.0 + row.age);
  // Connected is set by hand, so only freshness and tolerance decide the register.
  v.connected = true;
  uint16_t regs[regmap::kInputRegisters];
  regmap::InputRegisters(v, 1.0, regs);
  EXPECT_EQ(regs[regmap::kMeasured], row.measured);
  EXPECT_EQ(regs[regmap::kLeftEdge], 100);
  // The high word shifted up and joined with the low word, read as int32, gives back the negative
  // value in two's complement.
  EXPECT_EQ(static_cast<int32_t>(regs[regmap::kMicrometresHigh] << 16 | regs[regmap::kMicrometresLow]),
            -70000);
  // InsideButStale (age 3.0 s, past the 1.0 s limit) expects 0 here while the sample and CSV
  // verdicts stay true.
  EXPECT_EQ(regs[regmap::kInTolerance], row.inTolerance && row.age <= 1.0 ? 1 : 0);
  // 70001 splits into high word 1 and low word 4465 (70001 - 65536).
  EXPECT_EQ(regs[regmap::kSequenceHigh] << 16 | regs[regmap::kSequenceLow], 70001);

  const rawcsv::RawSample csv = rawcsv::FromLive(sample, 2.5);
  EXPECT_EQ(csv.measured, row.measured);
  EXPECT_EQ(csv.micrometres, -70000);
  EXPECT_EQ(rawcsv::InTolerance(csv), row.inTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleToOutputs,
    ::testing::Values(SampleRow{"Inside", 510, 500, 20, 0.1, true},
                      SampleRow{"OnTheUpperEdge", 520, 500, 20, 0.1, true},
                      SampleRow{"JustAbove", 521, 500, 20, 0.1, false},
                      SampleRow{"JustBelow", 479, 500, 20, 0.1, false},
                      SampleRow{"ZeroToleranceOnTheSetPoint", 500, 500, 0, 0.1, true},
                      SampleRow{"SetPointNearZero", 0, 5, 10, 0.1, true},
                      SampleRow{"InsideButStale", 510, 500, 20, 3.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With no sample, sequence 0 and a negative age are the same markers as the NoValueYet row, and
// Fresh says no.
TEST(SampleToOutputs, NoSampleYetIsNoValue) {
  const regmap::LiveValues v = regmap::ValuesOf(nullptr, 10.0);
  EXPECT_EQ(v.sequence, 0u);
  EXPECT_LT(v.ageSeconds, 0);
  EXPECT_FALSE(regmap::Fresh(v, 1.0));
}

// The control-chart verdict is about minutes already past: a stale value does not clear it.
TEST(DiscreteInputs, OutOfControlHoldsWhileTheValueIsStale) {
  // Age 5.0 s is past the 1.0 s limit, so both passes are stale, yet the out-of-control bit must
  // follow the verdict either way.
  regmap::LiveValues v;
  v.connected = true;
  v.sequence = 3;
  v.ageSeconds = 5.0;
  bool bits[regmap::kDiscreteInputs];
  for (bool verdict : {false, true}) {
    v.outOfControl = verdict;
    regmap::DiscreteInputs(v, 1.0, bits);
    EXPECT_EQ(bits[regmap::kOutOfControl], verdict);
    EXPECT_FALSE(bits[regmap::kValueFresh]);
  }
}

}  // namespace
