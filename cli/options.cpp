#include "cli/options.h"

#include <cstdlib>

#include "core/publish_format.h"

namespace cli {

namespace {

const char* kCommon =
    "  --port DEVICE          the sensor's serial port (default: the first port found)\n"
    "  --simulate[=SCENARIO]  talk to the built-in virtual sensor instead\n"
    "  --trace FILE           write every frame on the line to FILE\n"
    "  --help                 show this text\n";

const char* kExits =
    "Exit status: 0 ok, 1 compare found differences, 2 usage, 3 no sensor,\n"
    "4 timeout, 5 bad file, 6 send not verified.\n";

bool parseMemory(const std::string& text, Memory* m) {
  if (text == "ram") *m = Memory::Ram;
  else if (text == "eeprom") *m = Memory::Eeprom;
  else return false;
  return true;
}

bool parseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != 0 || !(v > 0)) return false;
  *out = v;
  return true;
}

}  // namespace

// "--name VALUE" or "--name=VALUE": true when args[i] is the option, value taken.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               std::string* value, std::string* error) {
  const std::string& a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return true;
    }
    *value = args[++i];
    return true;
  }
  if (a.rfind(name + "=", 0) == 0) {
    *value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}


const std::vector<std::string>& Commands() {
  static const std::vector<std::string> all = {"info", "get", "send", "compare", "monitor"};
  return all;
}

bool IsCommand(const std::string& word) {
  for (const std::string& c : Commands())
    if (c == word) return true;
  return false;
}

Options Parse(const std::vector<std::string>& args) {
  Options o;
  if (args.empty() || !IsCommand(args[0])) {
    // Only up to a '=': the word may be an option with a password meant for another command.
    o.error = args.empty() ? "no command"
                           : "unknown command '" + args[0].substr(0, args[0].find('=')) + "'";
    return o;
  }
  o.command = args[0];
  bool haveTo = false, haveSeconds = false, haveCount = false, havePort = false;
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size() && o.error.empty(); ++i) {
    const std::string& a = args[i];
    std::string value;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--simulate") {
      o.simulate = true;
    } else if (a.rfind("--simulate=", 0) == 0) {
      o.simulate = true;
      o.scenario = a.substr(11);
    } else if (TakeValue(args, i, "--port", &o.port, &o.error)) {
      havePort = true;
    } else if (TakeValue(args, i, "--trace", &o.traceFile, &o.error)) {
    } else if (a == "--strict" && o.command == "send") {
      o.strict = true;
    } else if (a == "--json" && o.command == "info") {
      o.json = true;
    } else if ((o.command == "get" || o.command == "compare") &&
               TakeValue(args, i, "--from", &value, &o.error)) {
      if (o.error.empty() && !parseMemory(value, &o.memory))
        o.error = "--from takes ram or eeprom, not '" + value + "'";
    } else if (o.command == "send" && TakeValue(args, i, "--to", &value, &o.error)) {
      haveTo = true;
      if (o.error.empty() && !parseMemory(value, &o.memory))
        o.error = "--to takes ram or eeprom, not '" + value + "'";
    } else if (o.command == "get" && TakeValue(args, i, "--to", &o.file, &o.error)) {
      haveTo = true;
    } else if (o.command == "monitor" && TakeValue(args, i, "--seconds", &value, &o.error)) {
      haveSeconds = true;
      if (o.error.empty() && !parseNumber(value, &o.seconds))
        o.error = "--seconds takes a number above 0, not '" + value + "'";
    } else if (o.command == "monitor" && TakeValue(args, i, "--count", &value, &o.error)) {
      haveCount = true;
      double n = 0;
      if (o.error.empty() && (!parseNumber(value, &n) || n != static_cast<long long>(n)))
        o.error = "--count takes a whole number above 0, not '" + value + "'";
      o.count = static_cast<long long>(n);
    } else if (o.command == "monitor" && TakeValue(args, i, "--csv", &o.csv, &o.error)) {
    } else if (o.command == "monitor" && TakeValue(args, i, "--mqtt", &o.mqttUrl, &o.error)) {
      publish::BrokerUrl url;
      std::string why;
      if (o.error.empty() && !publish::ParseBrokerUrl(o.mqttUrl, &url, &why))
        o.error = "--mqtt: " + why;
    } else if (o.command == "monitor" && TakeValue(args, i, "--mqtt-user", &o.mqttUser, &o.error)) {
    } else if (o.command == "monitor" &&
               TakeValue(args, i, "--mqtt-password", &o.mqttPassword, &o.error)) {
    } else if (o.command == "monitor" && TakeValue(args, i, "--mqtt-ca", &o.mqttCa, &o.error)) {
    } else if (o.command == "monitor" && TakeValue(args, i, "--mqtt-id", &o.mqttId, &o.error)) {
      if (o.error.empty() && !publish::IsValidSensorId(o.mqttId))
        o.error = "--mqtt-id takes 1 to 64 of A-Z a-z 0-9 - _ . , not '" + o.mqttId + "'";
    } else if (o.command == "monitor" && TakeValue(args, i, "--mqtt-rate", &value, &o.error)) {
      if (o.error.empty() && !parseNumber(value, &o.mqttRate))
        o.error = "--mqtt-rate takes a number above 0, not '" + value + "'";
    } else if (o.command == "monitor" && a == "--ha-discovery") {
      o.haDiscovery = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // Only the name: a value given with '=' may be a password meant for another command.
      o.error = "unknown option '" + a.substr(0, a.find('=')) + "'";
    } else {
      positional.push_back(a);
    }
  }
  if (!o.error.empty() || o.help) return o;

  // An empty name would silently mean "the first port found": a port nobody chose.
  if (havePort && o.port.empty()) o.error = "--port needs a device name, not an empty text";
  else if (o.simulate && havePort) o.error = "--simulate and --port exclude each other";
  else if (o.command == "get" && !haveTo) o.error = "get needs --to FILE";
  else if ((o.command == "send" || o.command == "compare") && positional.size() != 1)
    o.error = o.command + " needs one FILE";
  else if ((o.command != "send" && o.command != "compare") && !positional.empty())
    o.error = "unexpected argument '" + positional[0] + "'";
  else if (haveSeconds && haveCount) o.error = "--seconds and --count exclude each other";
  else if (o.mqttUrl.empty() && (!o.mqttUser.empty() || !o.mqttPassword.empty() ||
                                 !o.mqttCa.empty() || !o.mqttId.empty() || o.mqttRate > 0 ||
                                 o.haDiscovery))
    o.error = "the --mqtt-... options and --ha-discovery need --mqtt URL";
  if (o.error.empty() && (o.command == "send" || o.command == "compare")) o.file = positional[0];
  return o;
}

std::string HelpText(const std::string& command) {
  std::string text;
  if (command == "info") {
    text = "Usage: orvex-zevor info [--json] [options]\n"
           "Shows the port, firmware text, CCD type and resolution, board and pixel range.\n\n"
           "  --json                 print one JSON object instead of text\n";
  } else if (command == "get") {
    text = "Usage: orvex-zevor get --to FILE [--from ram|eeprom] [options]\n"
           "Reads both parameter pages from the sensor into a parameter file (- for standard\n"
           "output), in the format the window's file target uses.\n\n"
           "  --from ram|eeprom      where to read (default ram)\n"
           "  --to FILE              the parameter file to write\n";
  } else if (command == "send") {
    text = "Usage: orvex-zevor send FILE [--to ram|eeprom] [options]\n"
           "Writes both pages of a parameter file to the sensor, then reads them back and\n"
           "compares them word by word. Values outside the ranges the window keeps are\n"
           "brought into them as the window does (each one named on standard error).\n\n"
           "  --to ram|eeprom        where to write (default ram)\n"
           "  --strict               refuse such values instead: nothing is sent\n";
  } else if (command == "compare") {
    text = "Usage: orvex-zevor compare FILE [--from ram|eeprom] [options]\n"
           "Compares a parameter file with the sensor word by word and names each word that\n"
           "differs (file value -> sensor value).\n\n"
           "  --from ram|eeprom      what to compare with (default ram)\n";
  } else if (command == "monitor") {
    text = "Usage: orvex-zevor monitor [--seconds S | --count N] [--csv FILE|-] [options]\n"
           "Polls the live values as the run loop does and writes one CSV line per reply:\n"
           "time,seconds,left_edge,right_edge,edges,measured,micrometres,set_point,tolerance,\n"
           "in_tolerance. Ctrl+C ends it cleanly.\n\n"
           "  --seconds S            stop after S seconds\n"
           "  --count N              stop after N replies\n"
           "  --csv FILE|-           where the lines go (default - : standard output)\n"
           "  --mqtt URL             also publish to an MQTT broker: mqtt://HOST[:PORT]/PREFIX,\n"
           "                         or mqtts://... with TLS; topics PREFIX/<sensor id>/values,\n"
           "                         status, info and alarm\n"
           "  --mqtt-user NAME       broker user (default: $ORVEX_MQTT_USER)\n"
           "  --mqtt-password WORD   broker password (default: $ORVEX_MQTT_PASSWORD; the\n"
           "                         environment keeps it out of the process list)\n"
           "  --mqtt-ca FILE         mqtts: the broker's CA certificate (default: the system's)\n"
           "  --mqtt-id NAME         the sensor id in the topics (default: from the sensor's\n"
           "                         board, CCD type, resolution and firmware version)\n"
           "  --mqtt-rate HZ         publish at most HZ values a second, each with the min, max\n"
           "                         and mean of its period (default: every reply)\n"
           "  --ha-discovery         also publish Home Assistant discovery configurations\n"
           "                         (retained, under homeassistant/sensor/)\n";
  } else {
    text = "Usage: orvex-zevor COMMAND [options]   (no command: the window)\n"
           "Commands: info, get, send, compare, monitor; orvex-zevor COMMAND --help for more.\n\n";
  }
  return text + kCommon + "\n" + kExits;
}

}  // namespace cli
