// What the tool publishes to an MQTT broker, as text: the broker address, the sensor id and
// the JSON payloads of the topics under PREFIX/<sensor id>/. Pure: no network, no clock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/raw_csv.h"

namespace publish {

// mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX (TLS). PORT defaults to 1883,
// 8883 with TLS. PREFIX may hold several levels ("plant/line3"), never a wildcard.
struct BrokerUrl {
  bool tls = false;
  std::string host;
  int port = 0;
  std::string prefix;
};

// False with a reason in `error` when `text` is no such address. The reason never repeats
// the text, which may hold a password the user put there by mistake.
bool ParseBrokerUrl(const std::string& text, BrokerUrl* url, std::string* error);

// True when `id` is usable as one topic level: 1-64 of A-Z a-z 0-9 - _ .
bool IsValidSensorId(const std::string& id);

// What identification tells of the sensor.
struct SensorIdentity {
  std::string firmware;  // firmware text; empty when it did not arrive
  uint16_t firmwareVersion = 0;
  uint16_t ccdType = 0;
  uint16_t ccdResolution = 0;
  uint16_t board = 0;
};

// The id a sensor publishes under when the user names none: its board, CCD type, CCD
// resolution and firmware version ("orvex-b100-c1-r350-v220"). Stable for a sensor; two
// sensors of the same make on one broker need names of their own (--mqtt-id).
std::string DefaultSensorId(const SensorIdentity& identity);

// `text` as a JSON string, quotes included; bytes above ASCII as their own code points.
std::string JsonText(const std::string& text);

// The `info` payload: the identity and the unit of every figure the `values` payload carries.
std::string InfoPayload(const SensorIdentity& identity);

// The measured value and its micrometres over the replies of one publishing period, when
// replies are thinned to a rate: a subscriber still sees the excursions between two messages.
struct PeriodSummary {
  long long replies = 0;  // replies in the period, the published one included
  uint16_t measuredMin = 0, measuredMax = 0;
  double measuredMean = 0.0;
  int32_t micrometresMin = 0, micrometresMax = 0;
  double micrometresMean = 0.0;
};

// One raw-values reply as published on `values`. `sequence` counts the replies published
// since the start (a subscriber sees order and gaps); `receivedMicros` is the wall-clock
// time (microseconds since 1970, UTC) at which the tool took the reply, so a subscriber can
// measure the latency; `wallClock` is the same moment in ISO 8601.
struct ValuesSample {
  long long sequence = 0;
  long long receivedMicros = 0;
  const char* wallClock = "";
  rawcsv::RawSample raw;
  const PeriodSummary* period = nullptr;  // adds "period" when set
};
std::string ValuesPayload(const ValuesSample& sample);

// The `alarm` payload: "out" when the measured value has left set point +/- tolerance,
// "in" when it is back.
std::string AlarmPayload(const ValuesSample& sample, bool inTolerance);
// The control chart's alarm on the same topic, told apart by "kind":"control-chart": the rule
// broken, the minute (UTC) that completed it, the side, the minute mean (px), its distance in
// sigma of the mean, and `text` (spc::DescribeViolation's line). Sent unretained, so the
// retained tolerance state stays what a later subscriber learns.
std::string ControlChartAlarmPayload(int rule, int64_t minute, bool above, double mean, double z,
                                     const std::string& text);

// Home Assistant's MQTT discovery: one retained configuration message per figure, under
// homeassistant/sensor/<object id>/config, that points at the `values`, `alarm` and `status`
// topics below `base` (PREFIX/<sensor id>/, with its slash).
struct DiscoveryMessage {
  std::string topic;    // the whole topic
  std::string payload;  // JSON
};
std::vector<DiscoveryMessage> DiscoveryMessages(const std::string& base,
                                                const std::string& sensorId,
                                                const SensorIdentity& identity);

}  // namespace publish
