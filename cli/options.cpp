/*
 * Turns the arguments of a sub-command into an Options record, or into one usage error text. Parse
 * walks the arguments once, matches each against the options its command accepts (TakeValue for
 * those with a value), and stops at the first error. A chain of cross-checks then runs in a fixed
 * order, so only the first broken rule is reported. ParseTime and shiftOnDate turn times into
 * seconds since 1970 for history and spc, and the command table macro supplies the names and help
 * rows.
 */
#include "cli/options.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cli/command_table.h"
#include "core/history_target.h"
#include "core/publish_format.h"

namespace cli {

namespace {

// Only the exact lowercase words match; on false, *m is left unchanged.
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
  // !(v > 0) also refuses NaN, which compares false. Trailing text such as "5s" leaves end on 's'
  // and is refused, while "2.5" gives 2.5 and "0" or "-1" fail.
  if (*end != 0 || !(v > 0)) return false;
  *out = v;
  return true;
}

// The broker's options (--mqtt, --mqtt-user, --mqtt-ca, --mqtt-id, --mqtt-rate), each read by
// the broker options' one rule, and --mqtt-password: true when args[i] is one of them.
bool takeBrokerOption(const std::vector<std::string>& args, size_t& i, Options* o, bool* haveUrl,
                      bool* otherGiven) {
  // The password is not one of the broker fields. It only marks that another broker option was
  // given, which Parse later refuses without --mqtt.
  if (TakeValue(args, i, "--mqtt-password", &o->mqttPassword, &o->error)) {
    *otherGiven = true;
    return true;
  }
  // Each field's option name is built from its key, e.g. "--" plus the key, and both forms are
  // tried through TakeValue.
  for (const publish::BrokerField field : publish::kBrokerFields) {
    const std::string name = std::string("--") + publish::BrokerFieldKey(field);
    std::string value;
    if (!TakeValue(args, i, name, &value, &o->error)) continue;
    (field == publish::BrokerField::Url ? *haveUrl : *otherGiven) = true;
    std::string why;
    // When TakeValue reported a missing value, o->error already holds that, and the field is not
    // set.
    if (o->error.empty() && !publish::SetBrokerOption(field, value, &o->mqtt, &why))
      o->error = name + ": " + why;
    return true;
  }
  return false;
}

// Digits only, exactly `n` of them, from text[at].
bool digits(const std::string& text, size_t at, size_t n, int* out) {
  // A run past the end fails here, so callers need no length checks of their own: digits("2026-1",
  // 5, 2) has 5 + 2 > 6 and returns false.
  if (at + n > text.size()) return false;
  int v = 0;
  for (size_t k = at; k < at + n; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    v = v * 10 + (text[k] - '0');
  }
  *out = v;
  return true;
}

// The `number`-th shift (from 1) that starts on the local date `date` (YYYY-MM-DD): its span in
// `from` and `to`, or the reason in `error`.
bool shiftOnDate(const spc::ShiftTable& shifts, int number, const std::string& date,
                 long long* from, long long* to, std::string* error) {
  // Shifts count from 1, so with three starts the number 3 picks starts[2].
  if (number < 1 || number > static_cast<int>(shifts.starts.size())) {
    *error = "--shift takes a shift from 1 to " + std::to_string(shifts.starts.size()) +
             " of the shifts setting";
    return false;
  }
  long long start = 0;
  // A date of exactly ten characters puts the joining space at index 10, where ParseTime expects
  // it for local time.
  if (date.size() != 10 ||
      !ParseTime(date + " " + spc::ClockText(shifts.starts[number - 1]), &start)) {
    *error = "--date takes a local date as 2026-12-17, not '" + date + "'";
    return false;
  }
  const std::time_t t = static_cast<std::time_t>(start);
  std::tm local{};
  // tm_gmtoff is the local offset east of UTC, in seconds, at the shift's start. If localtime_r
  // fails, the offset is 0, that is UTC.
  const int offset = localtime_r(&t, &local) ? static_cast<int>(local.tm_gmtoff) : 0;
  *from = start;
  *to = spc::ShiftAt(shifts, start, offset).end;
  return true;
}

std::string timeForms(const std::string& value) {
  return "takes 2026-12-17T10:00:00Z (UTC) or '2026-12-17 10:00' (local time), not '" + value +
         "'";
}

}  // namespace

bool ParseTime(const std::string& text, long long* seconds) {
  // YYYY-MM-DD?HH:MM[:SS][Z]: 'T' and 'Z' for UTC, a space and no zone for local time.
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The layout is checked by position: year at 0, month at 5, day at 8, hour at 11, minute at 14.
  // text[10] is judged below as 'T' or a space.
  if (!digits(text, 0, 4, &y) || text.size() < 16 || text[4] != '-' || !digits(text, 5, 2, &mo) ||
      text[7] != '-' || !digits(text, 8, 2, &d) || !digits(text, 11, 2, &h) || text[13] != ':' ||
      !digits(text, 14, 2, &mi))
    return false;
  size_t at = 16;
  // Seconds are optional: "2026-12-17 10:00" leaves at on 16, and "2026-12-17 10:00:30" moves it
  // to 19.
  if (at < text.size() && text[at] == ':') {
    if (!digits(text, at + 1, 2, &s)) return false;
    at += 3;
  }
  // UTC needs 'T' and exactly one trailing 'Z'; local time needs a space and nothing after the
  // time. A mix, such as 'T' without 'Z', is refused.
  const bool utc = text[10] == 'T' && at + 1 == text.size() && text[at] == 'Z';
  const bool local = text[10] == ' ' && at == text.size();
  if (!utc && !local) return false;
  // Day 31 passes here for every month; whether that day exists is checked after conversion.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 lets mktime decide whether daylight saving applies to that local time.
  tm.tm_isdst = -1;
  const std::tm asked = tm;
  // Both calls normalise tm in place, which is why asked keeps the request for the comparison. A
  // failed conversion returns -1 and is refused by t < 0.
  const long long t = utc ? static_cast<long long>(timegm(&tm)) : static_cast<long long>(mktime(&tm));
  // 31 February and the like come back as another day: not a date. (A local time skipped by
  // a clock change comes back an hour later, and is not one either.)
  if (t < 0 || tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon ||
      tm.tm_hour != asked.tm_hour)
    return false;
  *seconds = t;
  return true;
}

// "--name VALUE" or "--name=VALUE": true when args[i] is the option, value taken.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               std::string* value, std::string* error) {
  const std::string& a = args[i];
  if (a == name) {
    // A name given as the last argument still counts as taken, but with an error, so Parse neither
    // calls it unknown nor keeps it as positional.
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return true;
    }
    *value = args[++i];
    return true;
  }
  // rfind at 0 is a prefix test. "--port=" yields an empty value, which Parse checks for --port
  // after the loop.
  if (a.rfind(name + "=", 0) == 0) {
    *value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}


const std::vector<std::string>& Commands() {
  // The list is built once, on first use, from CommandRows, in the same order as the help.
  static const std::vector<std::string> all = [] {
    std::vector<std::string> names;
    for (const CommandRow& row : CommandRows()) names.push_back(row.name);
    return names;
  }();
  return all;
}

const std::vector<CommandRow>& CommandRows() {
// The sub-command table macro expands one row per sub-command. The run function is dropped here,
// leaving name, usage and summary.
#define ORVEX_PURE_ROW(name, usage, summary, run) {name, usage, summary},
  static const std::vector<CommandRow> rows = {ORVEX_SUB_COMMANDS(ORVEX_PURE_ROW)};
#undef ORVEX_PURE_ROW
  return rows;
}

bool IsCommand(const std::string& word) {
  for (const std::string& c : Commands())
    if (c == word) return true;
  return false;
}

Options Parse(const std::vector<std::string>& args) {
  Options o;
  // args[0] must be the sub-command, since the program name is not part of args.
  if (args.empty() || !IsCommand(args[0])) {
    // Only up to a '=': the word may be an option with a password meant for another command.
    o.error = args.empty() ? "no command"
                           : "unknown command '" + args[0].substr(0, args[0].find('=')) + "'";
    return o;
  }
  o.command = args[0];
  bool haveTo = false, haveSeconds = false, haveCount = false, havePort = false;
  bool haveBroker = false, brokerGiven = false;
  bool haveFrom = false, haveCsv = false, haveTrace = false;
  std::vector<std::string> positional;
  // history and spc read the store by the same options.
  const bool store = o.command == "history" || o.command == "spc";
  bool havePdf = false, haveShifts = false;
  // --shift and --date are kept as text and resolved after the loop, so that --shifts may appear
  // anywhere on the line.
  std::string shiftNumber, shiftDate;
  // The loop stops at the first error, so later arguments are never examined and that error is the
  // one reported.
  for (size_t i = 1; i < args.size() && o.error.empty(); ++i) {
    const std::string& a = args[i];
    std::string value;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--simulate") {
      o.simulate = true;
    } else if (a.rfind("--simulate=", 0) == 0) {
      o.simulate = true;
      // 11 is the length of "--simulate=".
      o.scenario = a.substr(11);
    } else if (TakeValue(args, i, "--port", &o.port, &o.error)) {
      havePort = true;
    } else if (TakeValue(args, i, "--trace", &o.traceFile, &o.error)) {
      haveTrace = true;
    } else if (store && TakeValue(args, i, "--sensor", &o.sensor, &o.error)) {
      if (o.error.empty() && !publish::IsValidSensorId(o.sensor))
        o.error = "--sensor takes 1 to 64 of A-Z a-z 0-9 - _ . , not '" + o.sensor + "'";
    } else if (store && TakeValue(args, i, "--from", &value, &o.error)) {
      // For history and spc, --from is a time. Because the store branch comes first, only get and
      // compare reach the later branch that reads it as ram or eeprom.
      haveFrom = true;
      // o.error.empty() skips parsing when TakeValue found no value.
      if (o.error.empty() && !ParseTime(value, &o.from)) o.error = "--from " + timeForms(value);
    } else if (store && TakeValue(args, i, "--to", &value, &o.error)) {
      haveTo = true;
      if (o.error.empty() && !ParseTime(value, &o.to)) o.error = "--to " + timeForms(value);
    } else if (o.command == "history" && a == "--csv") {
      haveCsv = true;
    } else if (o.command == "history" && a == "--json") {
      o.json = true;
    } else if (store && TakeValue(args, i, "--history", &o.historyTarget, &o.error)) {
      // The target is parsed only to check it; historyTarget keeps the text as given.
      history::Target target;
      std::string why;
      if (o.error.empty() && !history::ParseTarget(o.historyTarget, &target, &why))
        o.error = "--history: " + why;
    } else if (o.command == "spc" && TakeValue(args, i, "--pdf", &o.file, &o.error)) {
      havePdf = true;
    } else if (o.command == "spc" && TakeValue(args, i, "--shifts", &value, &o.error)) {
      haveShifts = true;
      std::string why;
      if (o.error.empty() && !spc::ParseShifts(value, &o.shifts, &why))
        o.error = "--shifts '" + value + "': " + why;
    } else if (o.command == "spc" && TakeValue(args, i, "--shift", &shiftNumber, &o.error)) {
    } else if (o.command == "spc" && TakeValue(args, i, "--date", &shiftDate, &o.error)) {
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
      // A value like "2.5" fails n != (long long)n. n stays 0 on any failure, and the error ends
      // the loop before count is used.
      o.count = static_cast<long long>(n);
    } else if (o.command == "monitor" && TakeValue(args, i, "--csv", &o.csv, &o.error)) {
    } else if (o.command == "monitor" && takeBrokerOption(args, i, &o, &haveBroker, &brokerGiven)) {
    } else if (o.command == "monitor" && a == "--ha-discovery") {
      // --ha-discovery counts as a broker option, so it too requires --mqtt URL.
      o.haDiscovery = true;
      brokerGiven = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // Only the name: a value given with '=' may be a password meant for another command.
      o.error = "unknown option '" + a.substr(0, a.find('=')) + "'";
    } else {
      // Anything else, a lone "-" included, is positional and judged after the loop.
      positional.push_back(a);
    }
  }
  // With --help the checks below are skipped, so help works on an incomplete line. The else-if
  // chain reports only its first broken rule, and its order matters: spc's positional checks come
  // before later tests read positional[0].
  if (!o.error.empty() || o.help) return o;

  // An empty name would silently mean "the first port found": a port nobody chose.
  if (havePort && o.port.empty()) o.error = "--port needs a device name, not an empty text";
  else if (o.simulate && havePort) o.error = "--simulate and --port exclude each other";
  else if (o.command == "get" && !haveTo) o.error = "get needs --to FILE";
  else if (store && (havePort || o.simulate || haveTrace))
    o.error = o.command + " reads the store, not the sensor: --port, --simulate and --trace do not apply";
  else if (o.command == "spc" && (positional.empty() ||
                                  (positional[0] != "baseline" && positional[0] != "report")))
    o.error = positional.empty() ? "spc needs baseline or report"
                                 : "spc takes baseline or report, not '" + positional[0] + "'";
  else if (o.command == "spc" && positional.size() > 1)
    o.error = "unexpected argument '" + positional[1] + "'";
  else if (o.command == "spc" && positional[0] == "baseline" &&
           (haveShifts || !shiftNumber.empty() || !shiftDate.empty()))
    o.error = "spc baseline takes --from and --to: --shifts, --shift and --date do not apply";
  else if (shiftNumber.empty() != shiftDate.empty())
    o.error = "--shift N and --date YYYY-MM-DD go together";
  else if (!shiftNumber.empty() && (haveFrom || haveTo))
    o.error = "--shift and --date name the range: --from and --to do not apply";
  else if (!shiftNumber.empty() &&
           (shiftNumber.size() > 3 ||
            shiftNumber.find_first_not_of("0123456789") != std::string::npos ||
            !shiftOnDate(o.shifts, std::atoi(shiftNumber.c_str()), shiftDate, &o.from, &o.to,
                         &o.error))) {
    // shiftOnDate writes its own reason into o.error and sets from and to before the tests below
    // use them. The text here covers a number longer than three characters or with non-digits,
    // which fails before that call.
    if (o.error.empty()) o.error = "--shift takes a shift's number, not '" + shiftNumber + "'";
  } else if (store && (o.sensor.empty() || (shiftNumber.empty() && (!haveFrom || !haveTo))))
    o.error = o.command + " needs --sensor ID, --from TIME and --to TIME";
  else if (o.command == "spc" && positional[0] == "report" && (!havePdf || o.file.empty()))
    o.error = "spc report needs --pdf FILE";
  else if (o.command == "spc" && positional[0] == "baseline" && havePdf)
    o.error = "spc baseline writes no PDF: --pdf does not apply";
  else if (store && o.from >= o.to)
    o.error = "--from must come before --to";
  else if (o.command == "history" && haveCsv && o.json)
    o.error = "--csv and --json exclude each other";
  else if ((o.command == "send" || o.command == "compare") && positional.size() != 1)
    o.error = o.command + " needs one FILE";
  else if (o.command != "send" && o.command != "compare" && o.command != "spc" &&
           !positional.empty())
    o.error = "unexpected argument '" + positional[0] + "'";
  else if (haveSeconds && haveCount) o.error = "--seconds and --count exclude each other";
  // An empty address would silently publish nothing: the user asked for a broker.
  else if (haveBroker && o.mqtt.url.empty())
    o.error = "--mqtt needs a broker address, not an empty text";
  else if (o.mqtt.url.empty() && brokerGiven)
    o.error = "the --mqtt-... options and --ha-discovery need --mqtt URL";
  // The chain has made sure send and compare have exactly one positional.
  if (o.error.empty() && (o.command == "send" || o.command == "compare")) o.file = positional[0];
  // For spc the chain has made sure positional[0] is "baseline" or "report".
  if (o.error.empty() && o.command == "spc") o.spcVerb = positional[0];
  return o;
}

}  // namespace cli
