#include "serve/service_options.h"
#include "serve/unit_instance.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

namespace {

// The keys the file and the command line share. Flags take no value on the command line and
// true/false in the file.
struct Key {
  const char* name;
  bool flag;
};
const Key kKeys[] = {{"port", false},   {"modbus", false},   {"modbus-writable", true},
                     {"mqtt", false},   {"mqtt-id", false},  {"mqtt-user", false},
                     {"mqtt-ca", false}, {"mqtt-rate", false}, {"trace", false},
                     {"simulate", true}};

const Key* findKey(const std::string& name) {
  for (const Key& k : kKeys)
    if (name == k.name) return &k;
  return nullptr;
}

bool parseBool(const std::string& text, bool* out) {
  std::string t = text;
  std::transform(t.begin(), t.end(), t.begin(), ::tolower);
  if (t == "1" || t == "true" || t == "yes" || t == "on") *out = true;
  else if (t == "0" || t == "false" || t == "no" || t == "off") *out = false;
  else return false;
  return true;
}

// Sets `key` from `value`; false with the reason in `error`.
bool apply(ServiceOptions* o, const std::string& key, const std::string& value, std::string* error) {
  if (key == "port") {
    if (!PortDevice(value, &o->port, error)) return false;
  } else if (key == "modbus") {
    if (value.empty()) {
      o->modbusAddress.clear();
      o->modbusPort = 0;
    } else if (!ParseModbusListen(value, &o->modbusAddress, &o->modbusPort)) {
      *error = "modbus: '" + value + "' is not [ADDRESS:]PORT";
      return false;
    }
  } else if (key == "modbus-writable" || key == "simulate") {
    bool on = false;
    if (!parseBool(value, &on)) {
      *error = key + ": '" + value + "' is not true or false";
      return false;
    }
    (key == "simulate" ? o->simulate : o->modbusWritable) = on;
  } else if (key == "mqtt") {
    o->mqttUrl = value;
  } else if (key == "mqtt-id") {
    o->mqttId = value;
  } else if (key == "mqtt-user") {
    o->mqttUser = value;
  } else if (key == "mqtt-ca") {
    o->mqttCa = value;
  } else if (key == "mqtt-rate") {
    char* end = nullptr;
    const double hz = std::strtod(value.c_str(), &end);
    if (value.empty() || *end || hz < 0) {
      *error = "mqtt-rate: '" + value + "' is not a rate in Hz";
      return false;
    }
    o->mqttRate = hz;
  } else if (key == "trace") {
    o->traceFile = value;
  }
  return true;
}

}  // namespace

bool ParseModbusListen(const std::string& text, std::string* address, int* port) {
  std::string host = "127.0.0.1", number = text;
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    number = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
      host = host.substr(1, host.size() - 2);
    if (host.empty()) return false;
  }
  if (number.empty() || number.size() > 5 ||
      !std::all_of(number.begin(), number.end(), ::isdigit))
    return false;
  const int p = std::atoi(number.c_str());
  if (p < 1 || p > 65535) return false;
  *address = host;
  *port = p;
  return true;
}

ParsedCommandLine ParseServiceCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine r;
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
    if (arg.rfind("--", 0) != 0) {
      r.error = "unexpected argument '" + arg + "'";
      break;
    }
    std::string name = arg.substr(2), value;
    bool hasValue = false;
    const size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    if (name == "config") {
      if (!hasValue && i + 1 < args.size()) value = args[++i], hasValue = true;
      if (!hasValue || value.empty()) r.error = "--config needs a FILE";
      r.options.configFile = value;
      continue;
    }
    if (name == "simulate" && hasValue) {  // --simulate=SCENARIO
      r.options.scenario = value;
      value = "true";
    }
    const Key* key = findKey(name);
    if (!key) {
      r.error = "unknown option '--" + name + "'";
      break;
    }
    if (key->flag) {
      if (!hasValue) value = "true";
    } else if (!hasValue) {
      if (i + 1 >= args.size()) {
        r.error = "--" + name + " needs a value";
        break;
      }
      value = args[++i];
    }
    std::string error;
    if (!apply(&r.options, name, value, &error)) r.error = "--" + error;
    r.given.push_back(name);
  }
  return r;
}

bool LoadServiceConfig(const std::string& file, const std::vector<std::string>& keep,
                       ServiceOptions* options, std::string* error) {
  const QFileInfo info(QString::fromStdString(file));
  if (!info.exists()) {
    *error = file + ": no such file";
    return false;
  }
  if (!info.isFile() || !info.isReadable()) {
    *error = file + ": not a readable file";
    return false;
  }
  QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) {
    *error = file + ": not an INI file";
    return false;
  }
  ServiceOptions next = *options;
  for (const QString& k : settings.allKeys()) {
    // Keys without a section are read as [General]; a [service] section is taken as well.
    std::string name = k.toStdString();
    const size_t slash = name.find('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const Key* key = findKey(name);
    if (!key) {
      *error = file + ": unknown key '" + name + "'";
      return false;
    }
    if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    const QVariant v = settings.value(k);
    // QSettings splits an unquoted value with commas into a list: join it back.
    const std::string value = v.typeId() == QMetaType::QStringList
                                  ? v.toStringList().join(',').toStdString()
                                  : v.toString().toStdString();
    if (!apply(&next, name, value, error)) {
      *error = file + ": " + *error;
      return false;
    }
  }
  next.configFile = options->configFile;
  *options = next;
  return true;
}

bool CheckServiceOptions(const ServiceOptions& o, std::string* error) {
  if (o.port.empty() && !o.simulate) {
    *error = "no sensor: give --port DEVICE (or port= in the configuration file)";
    return false;
  }
  if (o.modbusWritable && o.modbusPort == 0) {
    *error = "--modbus-writable needs --modbus";
    return false;
  }
  return true;
}

std::string ServiceHelpText() {
  return "Usage: orvex-zevord --port DEVICE [--modbus [ADDRESS:]PORT [--modbus-writable]]\n"
         "                   [--mqtt URL] [--config FILE]\n"
         "Runs one ORVEX sensor as a service: polls its live values at the line's pace and\n"
         "serves them to a PLC over Modbus TCP and to the plant over MQTT.\n\n"
         "  --port DEVICE            the sensor's serial port (/dev/ttyUSB0, /dev/serial/by-id/...)\n"
         "  --modbus [ADDRESS:]PORT  serve Modbus TCP (unit id 1) on ADDRESS (127.0.0.1 when\n"
         "                           left out; 0.0.0.0 serves every network)\n"
         "  --modbus-writable        let Modbus clients write holding registers and coils to\n"
         "                           the sensor (refused with exception 1 otherwise)\n"
         "  --mqtt URL               publish to mqtt://HOST[:PORT]/PREFIX or mqtts://...\n"
         "  --mqtt-id NAME           the sensor's id in the topics (default: from identification)\n"
         "  --mqtt-user NAME         broker user; the password comes from the service credential\n"
         "                           mqtt-password or ORVEX_MQTT_PASSWORD, never from a file\n"
         "  --mqtt-ca FILE           CA certificate for mqtts\n"
         "  --mqtt-rate HZ           publish at most HZ values a second (default: every reply)\n"
         "  --trace FILE             write every frame on the line to FILE\n"
         "  --config FILE            INI file with the same names as keys (port=..., modbus=...);\n"
         "                           the command line overrides it; SIGHUP reads it again\n"
         "  --simulate[=SCENARIO]    run against the built-in virtual sensor (demo)\n"
         "  --help, --version\n";
}
