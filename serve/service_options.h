// The service's settings: the command line and the configuration file (INI, the options'
// names as keys); what the command line gives overrides the file.
#pragma once
#include <string>
#include <vector>

#include "core/broker_options.h"
#include "core/spc_shifts.h"

struct ServiceOptions {
  std::string port;             // the sensor's device
  bool simulate = false;        // the built-in virtual sensor instead of a port (demo, tests)
  std::string scenario = "default";
  std::string modbusAddress;    // empty: no Modbus server
  int modbusPort = 0;
  bool modbusWritable = false;  // holding registers and coils reach the sensor
  int modbusUnit = 1;           // the unit id answered besides 0 and 255; others get 0x0B
  int modbusMaxClients = 16;    // connections held at once; one more is closed at once
  double modbusIdleTimeout = 60.0;  // seconds without a request before a client is closed
  std::string httpAddress;      // empty: no web page
  int httpPort = 0;
  int httpMaxClients = 16;      // live-page WebSockets at once (four times as many other
                                // HTTP connections); one more is refused with 503
  double httpIdleTimeout = 60.0;  // seconds without a request (or a pong) before a close
  double staleAfter = 1.0;      // seconds after which the newest value no longer counts
  // The broker (empty mqtt.url: no publishing): mqtt, mqtt-user, mqtt-ca, mqtt-id and mqtt-rate,
  // read by the broker options' one rule. The password is never among the settings.
  publish::BrokerOptions mqtt;
  std::string history;          // a SQLite file or postgresql://...; empty: the default file;
                                // "off": no history
  int historyDays = 90;         // rows and events older than this are deleted
  // The working day's shifts, by their local start times (06:00,14:00,22:00 by default): the
  // live page's "Shift" range and its capability.
  spc::ShiftTable shifts{{6 * 60, 14 * 60, 22 * 60}};
  std::string traceFile;        // every frame on the line; empty: none
  std::string configFile;
  double watchdogSeconds = 0.0; // not an option: from systemd
};

struct ParsedCommandLine {
  ServiceOptions options;
  std::vector<std::string> given;  // the keys the command line set
  bool help = false;
  bool version = false;
  std::string error;               // empty when the line is good
};

// `args` without the program name. Every text of the line quoted in `error` is escaped.
ParsedCommandLine ParseServiceCommandLine(const std::vector<std::string>& args);
// "[ADDRESS:]PORT" for --modbus and --http alike, the address 127.0.0.1 when left out. ADDRESS is a dotted IPv4 address, an
// IPv6 address in brackets ("[::1]:1502", kept without them in `address`) or a host name of
// letters, digits and hyphens (resolved by whoever listens, not here). False for anything else,
// with the reason in `why` when given; `address` and `port` are then untouched.
bool ParseModbusListen(const std::string& text, std::string* address, int* port,
                       std::string* why = nullptr);
// Reads `file` into `options`, leaving the keys in `keep` as they are. False with the reason in
// `error` (a missing, unreadable or oversized file, a bad line or value, an unknown section or
// key, a key given twice, control characters or bytes that are not UTF-8); `options` is then
// unchanged. The file's bytes reach `error` only escaped (\xNN).
bool LoadServiceConfig(const std::string& file, const std::vector<std::string>& keep,
                       ServiceOptions* options, std::string* error);
// Whether the options name a sensor and hold together (the broker's options by their one rule,
// every number in its range); the reason otherwise. Files named are not looked at here.
bool CheckServiceOptions(const ServiceOptions& options, std::string* error);
std::string ServiceHelpText();
