// The broker's options as every front door takes them (the window's dialog, `monitor`, the
// service's command line and file): address, user, CA file, sensor id and rate, each read by one
// rule. Pure: no file is opened (whether the CA file can be read is found where it is read), no
// environment. A bad value is refused with one message that names no option (each door puts its
// own name in front) and quotes the value only escaped; the address is never quoted, since it
// may hold a password typed there by mistake.
#pragma once
#include <string>

#include "core/publish_format.h"

namespace publish {

// The publishing rate has a ceiling: the line gives at most a few hundred replies a second,
// and a broker is not to be flooded by a typing slip.
constexpr double kMostRateHz = 1000.0;

// What the user gave, checked. Empty texts mean: no broker, anonymous, the system's CA
// certificates, the id from identification.
struct BrokerOptions {
  std::string url;     // mqtt://HOST[:PORT]/PREFIX or mqtts://...; empty: no publishing
  BrokerUrl address;   // `url` read; meaningful only when `url` is not empty
  std::string user;
  std::string caFile;  // a path, as given
  std::string sensorId;
  double rateHz = 0.0;  // 0: every reply; else above 0 and at most kMostRateHz
};
bool operator==(const BrokerOptions& a, const BrokerOptions& b);
inline bool operator!=(const BrokerOptions& a, const BrokerOptions& b) { return !(a == b); }

enum class BrokerField { Url, User, CaFile, SensorId, Rate };
constexpr BrokerField kBrokerFields[] = {BrokerField::Url, BrokerField::User, BrokerField::CaFile,
                                         BrokerField::SensorId, BrokerField::Rate};

// The field's key as the command lines and the service's file spell it ("mqtt", "mqtt-user",
// "mqtt-ca", "mqtt-id", "mqtt-rate").
const char* BrokerFieldKey(BrokerField field);
// The field named by `key`; false when `key` names none.
bool FindBrokerField(const std::string& key, BrokerField* field);

// Sets one field of `options` from its text. False with the reason in `error`; `options` is
// then untouched.
bool SetBrokerOption(BrokerField field, const std::string& text, BrokerOptions* options,
                     std::string* error);

// The options as texts, all read at once (the dialog's fields, the remembered settings).
struct BrokerTexts {
  std::string url, user, caFile, sensorId;
  std::string rate = "0";
};
// False with the first bad field in `field` and its reason in `error`; `options` is then
// untouched.
bool ParseBrokerOptions(const BrokerTexts& texts, BrokerOptions* options, BrokerField* field,
                        std::string* error);

// The rate as text that reads back the same ("0", "2.5"), for the remembered settings.
std::string RateText(double hz);

}  // namespace publish
