// The window's publishing to an MQTT broker: the settings the broker dialog keeps, the
// publisher that hangs on the run loop, and the status text beside the dialog's button.
#pragma once
#include <string>

#include "state/callback.h"

// What the dialog sets, remembered with QSettings; the password is not among them.
struct BrokerSettings {
  bool enabled = false;
  std::string url;      // mqtt://HOST[:PORT]/PREFIX or mqtts://...
  std::string user;
  std::string caFile;
  std::string sensorId;  // empty: from identification
  double rateHz = 5.0;   // 0: every reply; else each message sums up its period
  bool haDiscovery = false;  // Home Assistant's discovery configurations
  bool rememberPassword = false;  // the password lives in the system keychain
};
BrokerSettings LoadBrokerSettings();
void StoreBrokerSettings(const BrokerSettings& settings);

// (Re)starts publishing as the settings say, once the sensor is identified (the end of the
// port set-up); stops it when publishing is off. The password is the one typed in this session,
// else the keychain's when the user asked to remember it. Problems go to the status text.
void StartBrokerPublishing();
// Stops publishing and the status text's updates (at shutdown).
void StopBrokerPublishing();
// The password typed in the dialog, for this session only.
void SetSessionPassword(const std::string& password);
// "MQTT off", "MQTT connected, 0 queued, 0 lost", ...
std::string BrokerStatusText();

ORVEX_CALLBACK(CC_BTNMqtt);
