// From the broker's options (core/broker_options.h) to the publisher's configuration, the same
// for the window, `monitor` and the service: where the user name and the password come from,
// and whether the CA file can be read. The password is never logged, shown or put in a message.
#pragma once
#include <string>

#include "core/broker_options.h"
#include "publish/mqtt_publisher.h"

// The password's sources, in the order they count; an empty one counts as none.
struct PasswordSources {
  std::string given;     // typed in the dialog this session, or --mqtt-password
  std::string keychain;  // the system keychain's, when the user asked the window to remember it
};
// The first of: `given`, `keychain`, systemd's credential mqtt-password
// ($CREDENTIALS_DIRECTORY/mqtt-password, its first line), $ORVEX_MQTT_PASSWORD; else empty.
// Never from a settings or configuration file.
std::string BrokerPassword(const PasswordSources& sources);

// `given`, else $ORVEX_MQTT_USER; empty: anonymous.
std::string BrokerUser(const std::string& given);

// Fills `config` from `options` (which must name a broker), the user as BrokerUser gives it and
// `password`. False when the settings cannot work: an mqtts CA file that cannot be read
// (`error` names the file, escaped). `config`'s log and state callbacks are left as they were.
bool BuildPublisherConfig(const publish::BrokerOptions& options, const std::string& password,
                          bool haDiscovery, PublisherConfig* config, std::string* error);
