// The broker options' one rule, on the table every door is tested with: each value taken into
// its own field or refused with its message, a refusal that changes nothing, and the whole set
// naming the first field at fault.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/broker_options.h"
#include "tests/support/broker_option_cases.h"

namespace {

using publish::BrokerField;
using publish::BrokerOptions;

// Options already set, so that a refusal that touched them shows.
BrokerOptions someOptions() {
  BrokerOptions o;
  std::string error;
  EXPECT_TRUE(publish::SetBrokerOption(BrokerField::Url, "mqtt://before/x", &o, &error));
  o.user = "before";
  o.caFile = "before.pem";
  o.sensorId = "before";
  o.rateHz = 7;
  return o;
}

TEST(BrokerOptions, EachValueIsTakenIntoItsFieldOrRefusedWithItsMessage) {
  for (const BrokerOptionCase& c : BrokerOptionCases()) {
    SCOPED_TRACE(c.name);
    BrokerField field;
    ASSERT_TRUE(publish::FindBrokerField(c.key, &field));
    EXPECT_STREQ(publish::BrokerFieldKey(field), c.key);
    const BrokerOptions before = someOptions();
    BrokerOptions o = before;
    std::string error;
    const bool taken = publish::SetBrokerOption(field, c.value, &o, &error);
    EXPECT_EQ(error.find(kCasePassword), std::string::npos) << error;
    if (*c.message) {
      EXPECT_FALSE(taken);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
      EXPECT_TRUE(o == before && o.address.host == "before") << "a refusal changed the options";
      continue;
    }
    ASSERT_TRUE(taken) << error;
    switch (field) {
      case BrokerField::Url:
        EXPECT_EQ(o.url, c.value);
        EXPECT_NE(o.address.host, "before");
        break;
      case BrokerField::User: EXPECT_EQ(o.user, c.value); break;
      case BrokerField::CaFile: EXPECT_EQ(o.caFile, c.value); break;
      case BrokerField::SensorId: EXPECT_EQ(o.sensorId, c.value); break;
      case BrokerField::Rate: EXPECT_EQ(o.rateHz, std::strtod(c.value.c_str(), nullptr)); break;
    }
  }
}

TEST(BrokerOptions, EmptyMeansNoBrokerAnonymousTheSystemsCasAndTheIdentifiedId) {
  BrokerOptions o = someOptions();
  std::string error;
  for (const BrokerField field : {BrokerField::Url, BrokerField::User, BrokerField::CaFile,
                                  BrokerField::SensorId})
    EXPECT_TRUE(publish::SetBrokerOption(field, "", &o, &error)) << error;
  EXPECT_TRUE(o.url.empty() && o.user.empty() && o.caFile.empty() && o.sensorId.empty());
  // A rate is a number: an empty one is a slip, not a default.
  EXPECT_FALSE(publish::SetBrokerOption(BrokerField::Rate, "", &o, &error));
}

TEST(BrokerOptions, TheWholeSetNamesItsFirstFaultAndChangesNothing) {
  publish::BrokerTexts texts;
  texts.url = "mqtts://broker/plant";
  texts.sensorId = "a/b";
  texts.rate = "-1";
  BrokerOptions o = someOptions();
  const BrokerOptions before = o;
  BrokerField field = BrokerField::Url;
  std::string error;
  ASSERT_FALSE(publish::ParseBrokerOptions(texts, &o, &field, &error));
  EXPECT_EQ(field, BrokerField::SensorId);
  EXPECT_TRUE(o == before);

  texts.sensorId = "gap1";
  texts.rate = publish::RateText(2.5);
  ASSERT_TRUE(publish::ParseBrokerOptions(texts, &o, &field, &error)) << error;
  EXPECT_TRUE(o.address.tls);
  EXPECT_EQ(o.address.port, 8883);
  EXPECT_EQ(o.rateHz, 2.5);
  // What the settings keep reads back as the same rate, fractions and 0 included.
  for (const double hz : {0.0, 0.1, 2.5, 1000.0}) {
    BrokerOptions back;
    ASSERT_TRUE(publish::SetBrokerOption(BrokerField::Rate, publish::RateText(hz), &back, &error));
    EXPECT_EQ(back.rateHz, hz);
  }
}

}  // namespace
