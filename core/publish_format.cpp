#include "core/publish_format.h"

#include <cstdio>
#include <cstdlib>

#include "core/civil_date.h"

namespace publish {

namespace {

// Writes the reason only when the caller gave somewhere to put it, and returns false so a caller
// can end with `return fail(...)`.
bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

bool idChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

}  // namespace

// Fills a local BrokerUrl and copies it to `url` only at the end, so a failed parse leaves the
// caller's value as it was.
bool ParseBrokerUrl(const std::string& text, BrokerUrl* url, std::string* error) {
  BrokerUrl u;
  std::string rest;
  if (text.rfind("mqtt://", 0) == 0) {
    rest = text.substr(7);
  } else if (text.rfind("mqtts://", 0) == 0) {
    u.tls = true;
    rest = text.substr(8);
  } else {
    return fail(error, "the broker address must start with mqtt:// or mqtts://");
  }
  const size_t slash = rest.find('/');
  if (slash == std::string::npos)
    return fail(error, "the broker address needs a topic prefix: mqtt://HOST[:PORT]/PREFIX");
  std::string hostPort = rest.substr(0, slash);
  u.prefix = rest.substr(slash + 1);
  if (hostPort.find('@') != std::string::npos)
    return fail(error, "a user name or password does not belong in the broker address: give "
                       "them as the broker's user and password");
  // [v6 address]:port, or host:port.
  std::string portText;
  // Bracketed host: "[::1]:1884" gives host "::1" and port text "1884"; "[::1]" alone keeps the
  // default port.
  if (!hostPort.empty() && hostPort[0] == '[') {
    const size_t close = hostPort.find(']');
    if (close == std::string::npos) return fail(error, "the broker address has an unclosed [");
    u.host = hostPort.substr(1, close - 1);
    const std::string after = hostPort.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return fail(error, "the broker address has text after ]");
      portText = after.substr(1);
      if (portText.empty()) return fail(error, "the broker port is empty");
    }
  } else {
    // Without brackets the first colon splits: "h:1884" gives "h" and "1884"; with no colon,
    // substr up to npos takes the whole text as host.
    const size_t colon = hostPort.find(':');
    u.host = hostPort.substr(0, colon);
    if (colon != std::string::npos) {
      portText = hostPort.substr(colon + 1);
      if (portText.empty()) return fail(error, "the broker port is empty");
    }
  }
  if (u.host.empty()) return fail(error, "the broker address names no host");
  // The default port is chosen by scheme and replaced only when port text was given.
  u.port = u.tls ? 8883 : 1883;
  if (!portText.empty()) {
    char* end = nullptr;
    const long p = std::strtol(portText.c_str(), &end, 10);
    // strtol stops at the first non-digit, so a non-NUL `end` rejects text such as "18a3"; the
    // sign checks reject "+1883" and "-1", which strtol would accept.
    if (*end != 0 || portText[0] == '-' || portText[0] == '+' || p < 1 || p > 65535)
      return fail(error, "the broker port must be a number from 1 to 65535");
    u.port = static_cast<int>(p);
  }
  while (!u.prefix.empty() && u.prefix.back() == '/') u.prefix.pop_back();
  if (u.prefix.empty())
    return fail(error, "the broker address needs a topic prefix: mqtt://HOST[:PORT]/PREFIX");
  if (u.prefix.find_first_of("+#") != std::string::npos)
    return fail(error, "the topic prefix may not hold the wildcards + or #");
  if (u.prefix[0] == '/' || u.prefix.find("//") != std::string::npos)
    return fail(error, "the topic prefix has an empty level");
  *url = u;
  return true;
}

bool IsValidSensorId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id)
    if (!idChar(c)) return false;
  return true;
}

// Four 16-bit numbers of at most five digits each keep the id within 33 characters, inside the
// 64-byte buffer, and it holds only characters IsValidSensorId takes.
std::string DefaultSensorId(const SensorIdentity& i) {
  char id[64];
  std::snprintf(id, sizeof id, "orvex-b%u-c%u-r%u-v%u", i.board, i.ccdType, i.ccdResolution,
                i.firmwareVersion);
  return id;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // The firmware text is bytes of an unknown code page: each byte above ASCII is
          // given as its own code point, so the output is always valid JSON.
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The unit of each figure of `values`: edges, measured value, set point and tolerance are
// counted in CCD pixels, the micrometres in µm (written as an escape: the payload stays ASCII).
constexpr const char* kUnits =
    "\"units\":{\"left_edge\":\"pixel\",\"right_edge\":\"pixel\",\"edges\":\"count\","
    "\"measured\":\"pixel\",\"micrometres\":\"\\u00b5m\",\"set_point\":\"pixel\","
    "\"tolerance\":\"pixel\",\"received_us\":\"\\u00b5s\"}";

std::string InfoPayload(const SensorIdentity& i) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers,
                ",\"firmware_version\":%u,\"ccd_type\":%u,\"ccd_resolution\":%u,\"board\":%u,",
                i.firmwareVersion, i.ccdType, i.ccdResolution, i.board);
  // The numbers text both starts and ends with a comma, so it joins the firmware string on the
  // left and the units object on the right.
  return "{\"firmware\":" + JsonText(i.firmware) + numbers + kUnits + "}";
}

std::string ValuesPayload(const ValuesSample& s) {
  const rawcsv::RawSample& r = s.raw;
  char text[400];
  std::snprintf(text, sizeof text,
                "{\"seq\":%lld,\"time\":%s,\"received_us\":%lld,\"left_edge\":%u,"
                "\"right_edge\":%u,\"edges\":%u,\"measured\":%u,\"micrometres\":%d,"
                "\"set_point\":%u,\"tolerance\":%u,\"in_tolerance\":%s}",
                s.sequence, JsonText(s.wallClock ? s.wallClock : "").c_str(), s.receivedMicros,
                r.leftEdge, r.rightEdge, r.edges, r.measured, static_cast<int>(r.micrometres),
                r.setPoint, r.tolerance, rawcsv::InTolerance(r) ? "true" : "false");
  // Without a period summary the flat object is the whole payload.
  if (!s.period) return text;
  const PeriodSummary& p = *s.period;
  char period[300];
  std::snprintf(period, sizeof period,
                ",\"period\":{\"replies\":%lld,\"measured_min\":%u,\"measured_max\":%u,"
                "\"measured_mean\":%.3f,\"micrometres_min\":%d,\"micrometres_max\":%d,"
                "\"micrometres_mean\":%.3f}}",
                p.replies, p.measuredMin, p.measuredMax, p.measuredMean,
                static_cast<int>(p.micrometresMin), static_cast<int>(p.micrometresMax),
                p.micrometresMean);
  std::string out = text;
  // The period object ends in "}}", closing itself and the outer object:
  // "...\"in_tolerance\":true}" becomes "...\"in_tolerance\":true,\"period\":{...}}".
  out.pop_back();  // the closing brace
  return out + period;
}

// The state comes from the caller's `inTolerance`, not from the sample's own figures.
std::string AlarmPayload(const ValuesSample& s, bool inTolerance) {
  char text[300];
  std::snprintf(text, sizeof text,
                "{\"state\":\"%s\",\"seq\":%lld,\"time\":%s,\"received_us\":%lld,\"measured\":%u,"
                "\"set_point\":%u,\"tolerance\":%u}",
                inTolerance ? "in" : "out", s.sequence,
                JsonText(s.wallClock ? s.wallClock : "").c_str(), s.receivedMicros,
                s.raw.measured, s.raw.setPoint, s.raw.tolerance);
  return text;
}

std::string ControlChartAlarmPayload(int rule, int64_t minute, bool above, double mean, double z,
                                     const std::string& text) {
  // The minute's start as UTC text.
  const int64_t second = minute * 60;
  // Division that rounds toward minus infinity: minute -1 gives second -60, days -1 and ofDay
  // 86340, i.e. 23:59 of the day before, where plain division would give day 0 and a negative time
  // of day. Minute 1500 gives day 1, 01:00.
  const int64_t days = second >= 0 ? second / 86400 : -((-second + 86399) / 86400);
  const int64_t ofDay = second - days * 86400;
  const CivilDate date = CivilFromDays(days);
  char head[400];
  std::snprintf(head, sizeof head,
                "{\"kind\":\"control-chart\",\"state\":\"out\",\"rule\":%d,"
                "\"minute\":\"%04lld-%02lld-%02lldT%02lld:%02lld:00Z\",\"side\":\"%s\","
                "\"mean\":%.3f,\"z\":%.2f,\"text\":",
                rule, static_cast<long long>(date.year), static_cast<long long>(date.month),
                static_cast<long long>(date.day), static_cast<long long>(ofDay / 3600),
                static_cast<long long>(ofDay % 3600 / 60), above ? "above" : "below", mean, z);
  // The closing brace comes after the free text, which JsonText quotes and escapes.
  return head + JsonText(text) + "}";
}

// Builds one message per row of `figures`, six in all, each under
// homeassistant/sensor/<object>/config: id "line3.a" with key "measured" gives object
// "line3_a_measured". All share one device block keyed by the unchanged id, so they appear as one
// device.
std::vector<DiscoveryMessage> DiscoveryMessages(const std::string& base, const std::string& id,
                                                const SensorIdentity& identity) {
  // An object id takes A-Z a-z 0-9 _ -: the dots a sensor id may hold become _.
  std::string objectBase = id;
  for (char& c : objectBase)
    if (c == '.') c = '_';
  char model[80];
  std::snprintf(model, sizeof model, "board %u, CCD type %u, resolution %u", identity.board,
                identity.ccdType, identity.ccdResolution);
  char version[16];
  std::snprintf(version, sizeof version, "%u", identity.firmwareVersion);
  const std::string device = "\"device\":{\"identifiers\":[" + JsonText(id) +
                             "],\"name\":" + JsonText("ORVEX sensor " + id) +
                             ",\"manufacturer\":\"ORVEX\",\"model\":" + JsonText(model) +
                             ",\"sw_version\":" + JsonText(version) + "}";
  // `base` ends in its slash, so this reads PREFIX/<id>/status.
  const std::string availability = "\"availability_topic\":" + JsonText(base + "status") +
                                   ",\"payload_available\":\"online\","
                                   "\"payload_not_available\":\"offline\"";
  struct Figure {
    const char* key;    // field of the payload, and the end of the object id
    const char* name;   // what the platform shows
    const char* topic;  // below base
    const char* unit;   // JSON text of the unit, empty for none
    const char* icon;
  };
  static const Figure figures[] = {
      {"measured", "Measured value", "values", "\"pixel\"", "mdi:ruler"},
      {"micrometres", "Measured value in micrometres", "values", "\"\\u00b5m\"", "mdi:ruler"},
      {"left_edge", "Left edge", "values", "\"pixel\"", "mdi:format-horizontal-align-left"},
      {"right_edge", "Right edge", "values", "\"pixel\"", "mdi:format-horizontal-align-right"},
      {"edges", "Edges found", "values", "", "mdi:counter"},
      {"alarm", "Tolerance", "alarm", "", "mdi:alert"},
  };
  std::vector<DiscoveryMessage> out;
  for (const Figure& f : figures) {
    const std::string object = objectBase + "_" + f.key;
    // The alarm row reads `state` from the alarm payload; every other row reads the field named by
    // its key from the values payload.
    const bool isAlarm = std::string(f.key) == "alarm";
    std::string json = "{\"name\":" + JsonText(f.name) + ",\"unique_id\":" + JsonText(object) +
                       ",\"object_id\":" + JsonText(object) +
                       ",\"state_topic\":" + JsonText(base + f.topic) +
                       ",\"value_template\":" +
                       JsonText(isAlarm ? "{{ value_json.state }}"
                                        : std::string("{{ value_json.") + f.key + " }}");
    // A unit starting with NUL is the empty text: that figure gets no unit.
    if (*f.unit) json += std::string(",\"unit_of_measurement\":") + f.unit;
    if (!isAlarm) json += ",\"state_class\":\"measurement\"";
    json += std::string(",\"icon\":") + JsonText(f.icon) + "," + availability + "," + device + "}";
    out.push_back({"homeassistant/sensor/" + object + "/config", json});
  }
  return out;
}

}  // namespace publish
