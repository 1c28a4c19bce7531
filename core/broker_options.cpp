#include "core/broker_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/ini_text.h"

namespace publish {

namespace {

struct FieldName {
  BrokerField field;
  const char* key;
};
const FieldName kFields[] = {{BrokerField::Url, "mqtt"},
                             {BrokerField::User, "mqtt-user"},
                             {BrokerField::CaFile, "mqtt-ca"},
                             {BrokerField::SensorId, "mqtt-id"},
                             {BrokerField::Rate, "mqtt-rate"}};

std::string quoted(const std::string& text) { return "'" + ini::Escaped(text) + "'"; }

// A decimal number and nothing else: no blanks, "inf", "nan" or hexadecimal, which strtod would
// take, and nothing too large or too small for a double.
bool parseDecimal(const std::string& text, double* out) {
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
    return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != 0 || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Every field goes to the broker or the TLS library as it is: a control character or broken
// UTF-8 there is a pasting slip, never meant. The address is not quoted (it may hold a
// password), only the bytes at fault.
bool plainText(BrokerField field, const std::string& text, std::string* error) {
  size_t length = 0;
  const size_t bad = ini::FindJunk(text, false, &length);
  if (bad == std::string::npos) return true;
  *error = (field == BrokerField::Url ? std::string("the broker address") : quoted(text)) +
           " holds " + ini::JunkText(text, bad, length);
  return false;
}

}  // namespace

bool operator==(const BrokerOptions& a, const BrokerOptions& b) {
  return a.url == b.url && a.user == b.user && a.caFile == b.caFile &&
         a.sensorId == b.sensorId && a.rateHz == b.rateHz;
}

const char* BrokerFieldKey(BrokerField field) {
  for (const FieldName& f : kFields)
    if (f.field == field) return f.key;
  return "mqtt";
}

bool FindBrokerField(const std::string& key, BrokerField* field) {
  for (const FieldName& f : kFields)
    if (key == f.key) {
      *field = f.field;
      return true;
    }
  return false;
}

bool SetBrokerOption(BrokerField field, const std::string& text, BrokerOptions* options,
                     std::string* error) {
  if (!plainText(field, text, error)) return false;
  switch (field) {
    case BrokerField::Url: {
      BrokerUrl address;
      if (!text.empty() && !ParseBrokerUrl(text, &address, error)) return false;
      options->url = text;
      options->address = address;
      return true;
    }
    case BrokerField::User:
      options->user = text;
      return true;
    case BrokerField::CaFile:
      options->caFile = text;
      return true;
    case BrokerField::SensorId:
      // Empty: the id the sensor's identification gives.
      if (!text.empty() && !IsValidSensorId(text)) {
        *error = quoted(text) + " may hold only A-Z a-z 0-9 - _ . (1 to 64 of them)";
        return false;
      }
      options->sensorId = text;
      return true;
    case BrokerField::Rate: {
      double hz = 0;
      if (!parseDecimal(text, &hz) || hz < 0 || hz > kMostRateHz) {
        *error = quoted(text) + " is not a rate in Hz: 0 for every reply, else above 0 and at "
                 "most " + RateText(kMostRateHz);
        return false;
      }
      options->rateHz = hz == 0 ? 0.0 : hz;  // "-0" is every reply as well
      return true;
    }
  }
  return false;
}

bool ParseBrokerOptions(const BrokerTexts& texts, BrokerOptions* options, BrokerField* field,
                        std::string* error) {
  const std::pair<BrokerField, const std::string*> fields[] = {
      {BrokerField::Url, &texts.url},
      {BrokerField::User, &texts.user},
      {BrokerField::CaFile, &texts.caFile},
      {BrokerField::SensorId, &texts.sensorId},
      {BrokerField::Rate, &texts.rate}};
  BrokerOptions next;
  for (const auto& f : fields)
    if (!SetBrokerOption(f.first, *f.second, &next, error)) {
      *field = f.first;
      return false;
    }
  *options = next;
  return true;
}

std::string RateText(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", hz);
  return text;
}

}  // namespace publish
