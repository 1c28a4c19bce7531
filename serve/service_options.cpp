/*
 * Turns the command line and the INI configuration file into ServiceOptions, checking each value
 * against its form or range. Both doors go through `apply`, which hands the broker's keys to the
 * publish rule and parses every other key here, so a value is accepted or refused alike from
 * either. ParseServiceCommandLine records the keys it set in `given`. LoadServiceConfig then reads
 * the file into a copy, skips those kept keys and writes the copy back only when every entry
 * passed. CheckServiceOptions finally judges the finished set as a whole, parsing the broker
 * options once more.
 */
#include "serve/service_options.h"
#include "serve/unit_instance.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/ini_text.h"
#include "core/history_target.h"

namespace {

// The keys the file and the command line share. Flags take no value on the command line and
// true/false in the file.
struct Key {
  const char* name;
  bool flag;
};
// A name must be listed here to pass findKey, even one that `apply` then hands to the broker rule.
// "config" is not listed, so a configuration file cannot name another file.
const Key kKeys[] = {{"port", false},         {"modbus", false},
                     {"modbus-writable", true}, {"modbus-unit", false},
                     {"modbus-max-clients", false}, {"modbus-idle-timeout", false},
                     {"http", false},         {"http-max-clients", false},
                     {"http-idle-timeout", false},
                     {"stale-after", false},  {"mqtt", false},
                     {"mqtt-id", false},      {"mqtt-user", false},
                     {"mqtt-ca", false},      {"mqtt-rate", false},
                     {"trace", false},        {"simulate", true},
                     {"history", false},      {"history-days", false},
                     {"shifts", false}};

// The sections of the file whose keys are read: keys before any section count as [General].
const std::vector<std::string> kSections = {"General", "service"};

// A configuration is a few hundred bytes; anything far larger is the wrong file.
constexpr long long kMostConfigBytes = 64 * 1024;

constexpr int kUnitLow = 1, kUnitHigh = 247;  // the addresses of a Modbus serial line
constexpr int kClientsLow = 1, kClientsHigh = 256;
// One day.
constexpr double kMostIdleSeconds = 86400.0;
// One hour.
constexpr double kMostStaleSeconds = 3600.0;
constexpr int kMostHistoryDays = 36500;  // a hundred years: anything more is a typing slip

// A linear search of the table. Nullptr for an unknown name.
const Key* findKey(const std::string& name) {
  for (const Key& k : kKeys)
    if (name == k.name) return &k;
  return nullptr;
}

// Wraps escaped text in single quotes for error messages, so bytes from the line or the file reach
// an error only escaped.
std::string quoted(const std::string& text) { return "'" + ini::Escaped(text) + "'"; }

// Case-insensitive through tolower: "YES" gives true and "Off" gives false. Any other text, "" or
// "2" included, returns false and leaves `*out` untouched.
bool parseBool(const std::string& text, bool* out) {
  std::string t = text;
  std::transform(t.begin(), t.end(), t.begin(), ::tolower);
  if (t == "1" || t == "true" || t == "yes" || t == "on") *out = true;
  else if (t == "0" || t == "false" || t == "no" || t == "off") *out = false;
  else return false;
  return true;
}

// A whole number written in decimal digits only, from `low` to `high`.
bool parseWhole(const std::string& text, int low, int high, int* out) {
  // Nine digits at most keep atoi within int (999999999 is below 2^31). There is no sign, and
  // leading zeros pass: "0502" is 502.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int n = std::atoi(text.c_str());
  if (n < low || n > high) return false;
  *out = n;
  return true;
}

// A finite decimal number ("0.5", "2", "1e-3"): no "nan", "inf", hexadecimal, or a number too
// large for a double ("1e999").
bool parseFinite(const std::string& text, double* out) {
  // The character filter refuses "nan", "inf" and "0x10" before strtod sees them. strtod still
  // judges the form: "1..2" stops at the second dot, so `*end` is not the terminator and the text
  // is refused.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
    return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // ERANGE covers an overflow such as "1e999". isfinite is checked as well.
  if (*end || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// RFC 1123: labels of 1 to 63 letters, digits and hyphens, no hyphen at either end, 253 bytes at
// most. A name of digits and dots only is a mistyped address, not a name.
bool isHostName(const std::string& name) {
  if (name.empty() || name.size() > 253) return false;
  if (name.find_first_not_of("0123456789.") == std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t dot = name.find('.', start);
    // With no dot left, substr with npos takes the rest as the last label. "a..b" and "host." both
    // yield an empty label and are refused.
    const std::string label = name.substr(start, dot == std::string::npos ? dot : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (const char c : label)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-'))
        return false;
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

// Sets `key` from `value`; false with the reason in `error`.
bool apply(ServiceOptions* o, const std::string& key, const std::string& value, std::string* error) {
  // The broker's options are read by their own rule, the same at every door.
  publish::BrokerField field;
  // Broker keys return before the junk check below, so their values are judged only by the broker
  // rule.
  if (publish::FindBrokerField(key, &field)) {
    std::string why;
    if (!publish::SetBrokerOption(field, value, &o->mqtt, &why)) {
      *error = key + ": " + why;
      return false;
    }
    return true;
  }
  size_t badLength = 0;
  // Any value holding bytes that ini::FindJunk reports is refused before its key's own parse. The
  // reason names the offending bytes as JunkText renders them.
  const size_t bad = ini::FindJunk(value, false, &badLength);
  if (bad != std::string::npos) {
    *error = key + ": " + quoted(value) + " holds " + ini::JunkText(value, bad, badLength);
    return false;
  }
  if (key == "port") {
    if (!PortDevice(value, &o->port, error)) return false;
  } else if (key == "modbus") {
    std::string why;
    // An empty value switches the server off: the address is cleared and the port becomes 0.
    // CheckServiceOptions tests that port.
    if (value.empty()) {
      o->modbusAddress.clear();
      o->modbusPort = 0;
    } else if (!ParseModbusListen(value, &o->modbusAddress, &o->modbusPort, &why)) {
      *error = "modbus: " + quoted(value) + " is not [ADDRESS:]PORT: " + why;
      return false;
    }
  } else if (key == "http") {
    std::string why;
    // The page server uses the same [ADDRESS:]PORT rule as Modbus, and an empty value likewise
    // turns it off.
    if (value.empty()) {
      o->httpAddress.clear();
      o->httpPort = 0;
    } else if (!ParseModbusListen(value, &o->httpAddress, &o->httpPort, &why)) {
      *error = "http: " + quoted(value) + " is not [ADDRESS:]PORT: " + why;
      return false;
    }
  } else if (key == "http-max-clients") {
    if (!parseWhole(value, kClientsLow, kClientsHigh, &o->httpMaxClients)) {
      *error = key + ": " + quoted(value) + " is not a number of clients from 1 to 256";
      return false;
    }
  } else if (key == "modbus-writable" || key == "simulate") {
    bool on = false;
    if (!parseBool(value, &on)) {
      *error = key + ": " + quoted(value) + " is not true or false";
      return false;
    }
    (key == "simulate" ? o->simulate : o->modbusWritable) = on;
  } else if (key == "modbus-unit") {
    if (!parseWhole(value, kUnitLow, kUnitHigh, &o->modbusUnit)) {
      *error = key + ": " + quoted(value) + " is not a unit id from 1 to 247";
      return false;
    }
  } else if (key == "modbus-max-clients") {
    if (!parseWhole(value, kClientsLow, kClientsHigh, &o->modbusMaxClients)) {
      *error = key + ": " + quoted(value) + " is not a number of clients from 1 to 256";
      return false;
    }
  } else if (key == "modbus-idle-timeout" || key == "http-idle-timeout" || key == "stale-after") {
    // Both timeouts may reach a day, the staleness limit only an hour. Zero and negative seconds
    // are refused.
    const bool idle = key != "stale-after";
    const double most = idle ? kMostIdleSeconds : kMostStaleSeconds;
    double seconds = 0;
    if (!parseFinite(value, &seconds) || seconds <= 0 || seconds > most) {
      *error = key + ": " + quoted(value) + " is not a time in seconds above 0 and at most " +
               std::to_string(static_cast<int>(most));
      return false;
    }
    (key == "modbus-idle-timeout" ? o->modbusIdleTimeout
     : key == "http-idle-timeout" ? o->httpIdleTimeout
                                  : o->staleAfter) = seconds;
  } else if (key == "trace") {
    // Taken as given: the trace file is not opened or checked here.
    o->traceFile = value;
  } else if (key == "history") {
    history::Target target;
    std::string why;
    // Empty and "off" skip the parse. Any other value must parse as a target, but the raw text is
    // stored, not the parsed target.
    if (!value.empty() && value != "off" && !history::ParseTarget(value, &target, &why)) {
      // Not quoted back: a mistyped address may hold a password.
      *error = "history: " + why;
      return false;
    }
    o->history = value;
  } else if (key == "history-days") {
    if (!parseWhole(value, 1, kMostHistoryDays, &o->historyDays)) {
      *error = key + ": " + quoted(value) + " is not a number of days from 1 to " +
               std::to_string(kMostHistoryDays);
      return false;
    }
  } else if (key == "shifts") {
    std::string why;
    // On failure ParseShifts decides what `o->shifts` holds, and the whole load is then refused.
    if (!spc::ParseShifts(value, &o->shifts, &why)) {
      *error = key + ": " + quoted(value) + " is not a list of shift starts: " + why;
      return false;
    }
  }
  return true;
}

// The whole of `file`, at most kMostConfigBytes; false with the reason in `error`.
bool readConfigFile(const std::string& file, std::string* text, std::string* error) {
  const std::string name = ini::Escaped(file);
  struct stat st {};
  // stat first, so a missing file, a directory or FIFO, and an oversized file each get their own
  // reason before anything is opened.
  if (::stat(file.c_str(), &st) != 0) {
    *error = name + (errno == ENOENT ? ": no such file" : ": " + std::string(std::strerror(errno)));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = name + ": not a regular file";
    return false;
  }
  if (st.st_size > kMostConfigBytes) {
    *error = name + ": " + std::to_string(static_cast<long long>(st.st_size)) +
             " bytes, too large for a configuration file (at most " +
             std::to_string(kMostConfigBytes) + ")";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = name + ": not a readable file: " + std::strerror(errno);
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The size is checked again after reading, because the file can grow between stat and the read.
  if (in.bad() || static_cast<long long>(text->size()) > kMostConfigBytes) {
    *error = name + ": could not be read whole";
    return false;
  }
  return true;
}

}  // namespace

bool ParseModbusListen(const std::string& text, std::string* address, int* port,
                       std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  std::string host = "127.0.0.1", number = text;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return fail("the IPv6 address has no closing ']'");
    // "[::1]:1502" keeps "::1" without brackets, and the port text starts two bytes past ']'.
    host = text.substr(1, close - 1);
    if (close + 1 >= text.size() || text[close + 1] != ':')
      return fail("a port must follow the IPv6 address: [ADDRESS]:PORT");
    number = text.substr(close + 2);
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) != 1)
      return fail(quoted(host) + " is not an IPv6 address");
  } else {
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
      host = text.substr(0, colon);
      number = text.substr(colon + 1);
      if (host.empty()) return fail("no address before ':'");
      if (host.find(':') != std::string::npos)
        return fail("an IPv6 address goes in brackets: [ADDRESS]:PORT");
      in_addr v4{};
      if (inet_pton(AF_INET, host.c_str(), &v4) != 1 && !isHostName(host))
        return fail(quoted(host) + " is neither an IPv4 address (four numbers from 0 to 255 "
                                   "with dots) nor a host name");
    }
  }
  int p = 0;
  // "host:" leaves an empty port text and fails here.
  if (number.empty()) return fail("no port");
  // `address` and `port` are written only once every check has passed.
  if (!parseWhole(number, 1, 65535, &p))
    return fail(quoted(number) + " is not a port from 1 to 65535");
  *address = host;
  *port = p;
  return true;
}

ParsedCommandLine ParseServiceCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine r;
  // The loop stops at the first error. Later arguments, --help included, are not looked at.
  for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
    std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      r.help = true;
      continue;
    }
    if (arg == "--version") {
      r.version = true;
      continue;
    }
    // Anything not starting with "--" is refused, single-dash options other than -h included.
    if (arg.rfind("--", 0) != 0) {
      r.error = "unexpected argument " + quoted(arg);
      break;
    }
    std::string name = arg.substr(2), value;
    bool hasValue = false;
    const size_t eq = name.find('=');
    // "--name=value" splits at the first '=', so the value itself may hold '='.
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    if (name == "config") {
      // Without '=', the next argument is taken as the file. An error set here ends the loop
      // through its condition.
      if (!hasValue && i + 1 < args.size()) value = args[++i], hasValue = true;
      if (!hasValue || value.empty()) r.error = "--config needs a FILE";
      r.options.configFile = value;
      continue;
    }
    // --simulate=SCENARIO stores the scenario and turns simulation on. A bare --simulate keeps
    // "default".
    if (name == "simulate" && hasValue) {  // --simulate=SCENARIO
      r.options.scenario = value;
      value = "true";
    }
    const Key* key = findKey(name);
    if (!key) {
      // Only the name: a value given with '=' may be a password meant for another program.
      r.error = "unknown option '--" + ini::Escaped(name) + "'";
      break;
    }
    // A flag takes a value only after '=' ("--modbus-writable=false"), never from the next
    // argument.
    if (key->flag) {
      if (!hasValue) value = "true";
    } else if (!hasValue) {
      // A valued option takes the next argument even when it begins with "--". "--port --modbus"
      // sets the port text to "--modbus", and PortDevice then judges it.
      if (i + 1 >= args.size()) {
        r.error = "--" + name + " needs a value";
        break;
      }
      value = args[++i];
    }
    std::string error;
    // apply's errors begin with the key, so prefixing "--" yields "--port: ...".
    if (!apply(&r.options, name, value, &error)) r.error = "--" + error;
    // A key given twice is listed twice, and its last value wins.
    r.given.push_back(name);
  }
  return r;
}

bool LoadServiceConfig(const std::string& file, const std::vector<std::string>& keep,
                       ServiceOptions* options, std::string* error) {
  std::string text;
  if (!readConfigFile(file, &text, error)) return false;
  const std::string name = ini::Escaped(file);
  std::vector<ini::Entry> entries;
  // Only the General and service sections are read, keys before any section counting as General.
  if (!ini::Read(text, kSections, &entries, error)) {
    *error = name + ": " + *error;
    return false;
  }
  // Every change goes to a copy, so a failing entry leaves `*options` as it was.
  ServiceOptions next = *options;
  for (const ini::Entry& e : entries) {
    const std::string where = name + ": " + ini::Place(e) + ": ";
    // An unknown key is refused even when the command line set a key of that name.
    if (!findKey(e.key)) {
      *error = where + "unknown key " + quoted(e.key);
      return false;
    }
    // A kept key's file value is not parsed, so a bad value there goes unreported.
    if (std::find(keep.begin(), keep.end(), e.key) != keep.end()) continue;
    if (!apply(&next, e.key, e.value, error)) {
      *error = where + *error;
      return false;
    }
  }
  next.configFile = options->configFile;
  *options = next;
  return true;
}

bool CheckServiceOptions(const ServiceOptions& o, std::string* error) {
  // The simulated sensor stands in for a port.
  if (o.port.empty() && !o.simulate) {
    *error = "no sensor: give --port DEVICE (or port= in the configuration file)";
    return false;
  }
  // Writable Modbus needs a Modbus server: a port of 0 means none.
  if (o.modbusWritable && o.modbusPort == 0) {
    *error = "--modbus-writable needs --modbus";
    return false;
  }
  if (o.shifts.starts.empty()) {
    *error = "shifts: no shift start given";
    return false;
  }
  // The same ranges `apply` enforces, repeated for options put together without it.
  if (o.modbusUnit < kUnitLow || o.modbusUnit > kUnitHigh ||
      o.modbusMaxClients < kClientsLow || o.modbusMaxClients > kClientsHigh ||
      o.httpMaxClients < kClientsLow || o.httpMaxClients > kClientsHigh ||
      !(o.modbusIdleTimeout > 0 && o.modbusIdleTimeout <= kMostIdleSeconds) ||
      !(o.httpIdleTimeout > 0 && o.httpIdleTimeout <= kMostIdleSeconds) ||
      !(o.staleAfter > 0 && o.staleAfter <= kMostStaleSeconds) || o.historyDays < 1 ||
      o.historyDays > kMostHistoryDays) {
    *error = "a number of the Modbus, HTTP or history settings is out of its range";
    return false;
  }
  // Read again as a whole: options put together by other code than the parser above pass the
  // same rule, so the publisher never starts on settings a door would have refused.
  publish::BrokerTexts texts;
  texts.url = o.mqtt.url;
  texts.user = o.mqtt.user;
  texts.caFile = o.mqtt.caFile;
  texts.sensorId = o.mqtt.sensorId;
  // The rate goes back to text so the broker rule can read all its fields together again.
  texts.rate = publish::RateText(o.mqtt.rateHz);
  publish::BrokerOptions again;
  publish::BrokerField field;
  std::string why;
  if (!publish::ParseBrokerOptions(texts, &again, &field, &why)) {
    *error = std::string(publish::BrokerFieldKey(field)) + ": " + why;
    return false;
  }
  return true;
}

std::string ServiceHelpText() {
  // Defaults and ranges in this text match the ServiceOptions defaults and the limits above, and
  // must be changed with them.
  return "Usage: orvex-zevord --port DEVICE [--modbus [ADDRESS:]PORT [--modbus-writable]]\n"
         "                   [--http [ADDRESS:]PORT] [--mqtt URL] [--history TARGET]\n"
         "                   [--shifts LIST] [--config FILE]\n"
         "Runs one ORVEX sensor as a service: polls its live values at the line's pace,\n"
         "serves them to a PLC over Modbus TCP, to the plant over MQTT and to a browser as a\n"
         "read-only live page, and keeps every second of them in a database.\n\n"
         "  --port DEVICE            the sensor's serial port (/dev/ttyUSB0, /dev/serial/by-id/...)\n"
         "  --modbus [ADDRESS:]PORT  serve Modbus TCP on ADDRESS (127.0.0.1 when left out;\n"
         "                           0.0.0.0 serves every network): an IPv4 address, an IPv6\n"
         "                           address in brackets ([::1]:1502) or a host name\n"
         "  --modbus-writable        let Modbus clients write holding registers and coils to\n"
         "                           the sensor (refused with exception 1 otherwise)\n"
         "  --modbus-unit N          the unit id answered besides 0 and 255, 1 to 247 (default 1)\n"
         "  --modbus-max-clients N   Modbus connections held at once, 1 to 256 (default 16)\n"
         "  --modbus-idle-timeout S  close a Modbus client silent for S seconds, at most 86400\n"
         "                           (default 60)\n"
         "  --http [ADDRESS:]PORT    serve the read-only live page on ADDRESS (127.0.0.1 when left\n"
         "                           out), with the same address forms as --modbus\n"
         "  --http-max-clients N     live pages (WebSockets) at once, 1 to 256 (default 16); four\n"
         "                           times as many other HTTP connections\n"
         "  --http-idle-timeout S    close an HTTP connection idle (a live page that answers no\n"
         "                           ping) for S seconds, at most 86400 (default 60)\n"
         "  --stale-after S          the newest value counts as stale S seconds after its reply,\n"
         "                           at most 3600 (default 1)\n"
         "  --mqtt URL               publish to mqtt://HOST[:PORT]/PREFIX or mqtts://...\n"
         "  --mqtt-id NAME           the sensor's id in the topics and in the history's rows\n"
         "                           (default: from identification, orvex-bB-cC-rR-vV)\n"
         "  --mqtt-user NAME         broker user; the password comes from the service credential\n"
         "                           mqtt-password or ORVEX_MQTT_PASSWORD, never from a file\n"
         "  --mqtt-ca FILE           CA certificate for mqtts\n"
         "  --mqtt-rate HZ           publish at most HZ values a second, up to 1000 (default 0:\n"
         "                           every reply)\n"
         "  --history TARGET         keep every second of the sensor (count, min, max, mean, in\n"
         "                           tolerance) and its events: a SQLite file, or\n"
         "                           postgresql://[user@]host[:port]/dbname (password from\n"
         "                           ~/.pgpass or PGPASSFILE only); off: none (default: the\n"
         "                           file history.sqlite in $STATE_DIRECTORY, else in\n"
         "                           ~/.local/state/orvex-zevor)\n"
         "  --history-days N         delete history older than N days, 1 to 36500 (default 90)\n"
         "  --shifts LIST            the local times the shifts start, as HH:MM separated by\n"
         "                           commas (default 06:00,14:00,22:00); a shift ends where the\n"
         "                           next begins, the last one after midnight\n"
         "  --trace FILE             write every frame on the line to FILE\n"
         "  --config FILE            INI file with the same names as keys (port=..., modbus=...),\n"
         "                           each key once; the command line overrides it; SIGHUP reads\n"
         "                           it again\n"
         "  --simulate[=SCENARIO]    run against the built-in virtual sensor (demo)\n"
         "  --help, --version\n";
}
