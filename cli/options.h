// The command line of the sub-commands: `orvex-zevor COMMAND [options]`. Parsing and help
// texts only. Pure: no port, no file.
#pragma once
#include <string>
#include <vector>

#include "core/broker_options.h"
#include "core/spc_shifts.h"

namespace cli {

enum class Memory { Ram, Eeprom };

struct Options {
  std::string command;           // a row of cli/command_table.h
  std::string error;             // a usage error; empty when the line is good
  bool help = false;
  // Where the sensor is: a device, the virtual sensor, or (neither) the first port found.
  std::string port;
  bool simulate = false;
  std::string scenario = "default";
  std::string traceFile;         // empty: no traffic log
  bool json = false;             // info
  bool strict = false;           // send: refuse values out of range instead of bringing them in
  Memory memory = Memory::Ram;   // get --from, send --to, compare --from
  std::string file;              // get --to, send FILE, compare FILE ("-" standard output for get)
  double seconds = 0.0;          // monitor --seconds; 0: no limit
  long long count = 0;           // monitor --count; 0: no limit
  std::string csv = "-";         // monitor --csv
  // monitor: publishing to an MQTT broker (empty mqtt.url: none), each option read by the
  // broker options' one rule: --mqtt URL, --mqtt-user NAME (else $ORVEX_MQTT_USER), --mqtt-ca
  // FILE, --mqtt-id NAME, --mqtt-rate HZ.
  publish::BrokerOptions mqtt;
  std::string mqttPassword;      // --mqtt-password (else as BrokerPassword decides); never printed
  bool haDiscovery = false;      // --ha-discovery: Home Assistant's discovery configurations
  // history: the seconds of one sensor from a store.
  std::string sensor;            // --sensor ID (the id the service writes its rows under)
  long long from = 0, to = 0;    // --from, --to: seconds since 1970 UTC, [from, to)
  std::string historyTarget;     // --history TARGET; empty: the service's default file
  // spc: the same store options; the sub-verb, and the report's --pdf FILE in `file`.
  std::string spcVerb;           // "baseline" or "report"
  // spc report --shifts LIST: the working day's shifts, for Cp/Cpk per shift; --shift N --date
  // YYYY-MM-DD sets `from` and `to` to the N-th shift that starts on that local date.
  spc::ShiftTable shifts{{6 * 60, 14 * 60, 22 * 60}};
};

// "2026-12-17T10:00:00Z" (UTC) or "2026-12-17 10:00[:00]" (local time, as the TZ environment
// names it) into seconds since 1970 UTC; false for anything else or a date that does not exist.
bool ParseTime(const std::string& text, long long* seconds);

// A sub-command's row of cli/command_table.h, without its function.
struct CommandRow {
  const char* name;
  const char* usage;    // what follows "orvex-zevor NAME" in its usage line
  const char* summary;  // its line in the overview
};
// The sub-commands' rows, in the order the help lists them.
const std::vector<CommandRow>& CommandRows();
// Their names, in the same order.
const std::vector<std::string>& Commands();
bool IsCommand(const std::string& word);
// "--name VALUE" or "--name=VALUE": true when args[i] is the option `name`; its value goes to
// `value` (i moves past it), or `error` says that the value is missing.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               std::string* value, std::string* error);
// Parses `args`: the sub-command first, then its options (program name left out).
Options Parse(const std::vector<std::string>& args);
// The help of a sub-command (or of all of them for an unknown one).
std::string HelpText(const std::string& command);
// "Commands:" and one line per sub-command, its name first: part of every overview.
std::string CommandOverview();

}  // namespace cli
