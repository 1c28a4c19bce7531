// One table of broker option values for every door that takes them: the pure parser, `monitor`'s
// command line, the service's command line and file, and the window's dialog. Each row is a value
// for one option and what every door must answer: taken, or refused with the message (which a
// door may put its own name of the field in front of). A value that one door took and another
// refused is the fault these rows guard against.
#pragma once
#include <string>
#include <vector>

struct BrokerOptionCase {
  const char* name;     // what the row shows
  const char* key;      // the option as the command lines and the file spell it
  std::string value;
  const char* message;  // "" when taken
};

// A good address for the rows of the other fields: a door that publishes needs one. No broker
// listens there, and nothing in these rows connects.
constexpr const char* kCaseBrokerUrl = "mqtt://127.0.0.1/plant";
// In an address refused, never repeated by any door.
constexpr const char* kCasePassword = "hunter2";

inline const std::vector<BrokerOptionCase>& BrokerOptionCases() {
  static const std::vector<BrokerOptionCase> cases = {
      {"plain address", "mqtt", "mqtt://broker/plant", ""},
      {"TLS to an IPv6 address, two levels", "mqtt", "mqtts://[::1]:8883/plant/line3", ""},
      {"another scheme", "mqtt", "http://x/y",
       "the broker address must start with mqtt:// or mqtts://"},
      {"no topic prefix", "mqtt", "mqtt://broker:1883", "needs a topic prefix"},
      {"port zero", "mqtt", "mqtt://broker:0/plant", "port must be a number from 1 to 65535"},
      {"wildcard in the prefix", "mqtt", "mqtt://broker/plant/#", "wildcards + or #"},
      {"password in the address", "mqtt", "mqtt://op:hunter2@broker/plant",
       "does not belong in the broker address"},
      {"control character in the address", "mqtt", "mqtt://bro\x01ker/plant",
       "the broker address holds a control character (\\x01)"},

      {"user", "mqtt-user", "line3", ""},
      {"escape sequence in the user", "mqtt-user", "line3\x1b[31m",
       "'line3\\x1b[31m' holds a control character (\\x1b)"},
      // Only text: whether the file can be read is asked where it is read (mqtts only).
      {"CA file that is not there", "mqtt-ca", "/nonexistent/ca.pem", ""},
      {"control character in the CA file", "mqtt-ca", "ca\x02.pem", "control character (\\x02)"},

      {"sensor id of every allowed kind", "mqtt-id", "gap-1.a_b", ""},
      {"slash in the sensor id", "mqtt-id", "a/b", "'a/b' may hold only A-Z a-z 0-9 - _ ."},
      {"blank in the sensor id", "mqtt-id", "a b", "'a b' may hold only"},
      {"sensor id too long", "mqtt-id", std::string(65, 'a'), "(1 to 64 of them)"},

      // 0 is every reply at every door (monitor used to refuse it).
      {"rate 0: every reply", "mqtt-rate", "0", ""},
      {"rate with a fraction", "mqtt-rate", "2.5", ""},
      {"rate at the ceiling", "mqtt-rate", "1000", ""},
      {"rate above the ceiling", "mqtt-rate", "1000.5",
       "'1000.5' is not a rate in Hz: 0 for every reply, else above 0 and at most 1000"},
      {"negative rate", "mqtt-rate", "-1", "'-1' is not a rate in Hz"},
      {"infinite rate", "mqtt-rate", "inf", "'inf' is not a rate in Hz"},
      {"rate that is no number", "mqtt-rate", "nan", "'nan' is not a rate in Hz"},
      {"rate too large for a number", "mqtt-rate", "1e999", "'1e999' is not a rate in Hz"},
      {"hexadecimal rate", "mqtt-rate", "0x10", "'0x10' is not a rate in Hz"},
      {"rate with a unit", "mqtt-rate", "5Hz", "'5Hz' is not a rate in Hz"},
  };
  return cases;
}
