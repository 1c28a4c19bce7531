// The window's publishing to an MQTT broker: the settings the broker dialog keeps, the
// publisher that hangs on the run loop, and the status text beside the dialog's button.
#pragma once
#include <string>

#include "core/broker_options.h"
#include "state/callback.h"

// What the dialog sets, remembered with QSettings; the password is not among them.
// The broker's fields are kept as the user wrote them and read by the broker options' one rule
// (core/broker_options.h) whenever publishing starts: a hand-edited settings file is refused as
// the dialog would refuse it.
struct BrokerSettings {
  bool enabled = false;
  std::string url;      // mqtt://HOST[:PORT]/PREFIX or mqtts://...
  std::string user;
  std::string caFile;
  std::string sensorId;  // empty: from identification
  // Five messages a second, each with the extremes and the mean of its period; "0": every reply.
  std::string rate = "5";
  bool haDiscovery = false;  // Home Assistant's discovery configurations
  bool rememberPassword = false;  // the password lives in the system keychain
  publish::BrokerTexts texts() const { return {url, user, caFile, sensorId, rate}; }
};
BrokerSettings LoadBrokerSettings();
void StoreBrokerSettings(const BrokerSettings& settings);

// (Re)starts publishing as the settings say, once the sensor is identified (the end of the
// port set-up); stops it when publishing is off. The password is the one typed in this session,
// else the keychain's when the user asked to remember it, else as BrokerPassword goes on.
// Problems go to the status text.
void StartBrokerPublishing();
// Stops publishing and the status text's updates (at shutdown).
void StopBrokerPublishing();
// The password typed in the dialog, for this session only.
void SetSessionPassword(const std::string& password);
// "MQTT off", "MQTT connected, 0 queued, 0 lost", ...
std::string BrokerStatusText();

ORVEX_CALLBACK(CC_BTNMqtt);
