// The sub-commands' help texts: the usage line and the overview come from the rows of
// cli/command_table.h, the options each command takes of its own from here.
#include <algorithm>
#include <cstring>

#include "cli/options.h"

namespace cli {

namespace {

// These options follow the command's own text for every command whose ownOptions is false, and
// they also appear in the general help. Each line starts with two spaces and pads the option to
// the same column as the commands' own option lines, so the two read as one list.
const char* kCommon =
    "  --port DEVICE          the sensor's serial port (default: the first port found)\n"
    "  --simulate[=SCENARIO]  talk to the built-in virtual sensor instead\n"
    "  --trace FILE           write every frame on the line to FILE\n"
    "  --help                 show this text\n";

// The numbers match ExitStatus in cli/exit_status.h, so a new status needs a line here as well.
// Commands with ownOptions true print their own exit-status text instead of this one.
const char* kExits =
    "Exit status: 0 ok, 1 compare found differences, 2 usage, 3 no sensor,\n"
    "4 timeout, 5 bad file, 6 send not verified.\n";

// What a command says below its usage line: what it does and its own options.
struct Details {
  const char* name;
  // Printed right after the usage line. It ends in a newline so that, for a command without
  // options of its own, the lines of kCommon continue its option list directly.
  const char* text;
  // When true, the text supplies its own --help line and exit statuses, as history and spc do, and
  // kCommon and kExits are left out.
  bool ownOptions = false;  // reads no sensor: none of the port options, exit statuses of its own
};
// HelpText finds entries by name, so their order does not matter. A name listed twice would have
// both texts appended, and the later entry's flag would be used. A command with a row but no entry
// gets its usage line followed directly by the common options.
const Details kDetails[] = {
    {"info",
     "Shows the port, firmware text, CCD type and resolution, board and pixel range.\n\n"
     "  --json                 print one JSON object instead of text\n"},
    {"get",
     "Reads both parameter pages from the sensor into a parameter file (- for standard\n"
     "output), in the format the window's file target uses.\n\n"
     "  --from ram|eeprom      where to read (default ram)\n"
     "  --to FILE              the parameter file to write\n"},
    {"send",
     "Writes both pages of a parameter file to the sensor, then reads them back and\n"
     "compares them word by word. Values outside the ranges the window keeps are\n"
     "brought into them as the window does (each one named on standard error).\n\n"
     "  --to ram|eeprom        where to write (default ram)\n"
     "  --strict               refuse such values instead: nothing is sent\n"},
    {"compare",
     "Compares a parameter file with the sensor word by word and names each word that\n"
     "differs (file value -> sensor value).\n\n"
     "  --from ram|eeprom      what to compare with (default ram)\n"},
    {"monitor",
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
     "  --mqtt-password WORD   broker password (default: the credential mqtt-password, else\n"
     "                         $ORVEX_MQTT_PASSWORD; the environment keeps it out of the\n"
     "                         process list)\n"
     "  --mqtt-ca FILE         mqtts: the broker's CA certificate (default: the system's)\n"
     "  --mqtt-id NAME         the sensor id in the topics (default: from the sensor's\n"
     "                         board, CCD type, resolution and firmware version)\n"
     "  --mqtt-rate HZ         publish at most HZ values a second, up to 1000, each with the\n"
     "                         min, max and mean of its period (default 0: every reply)\n"
     "  --ha-discovery         also publish Home Assistant discovery configurations\n"
     "                         (retained, under homeassistant/sensor/)\n"},
    {"history",
     "Prints what the service kept of each second of a sensor in [--from, --to): the\n"
     "replies, the min, max and mean measured value, their sum of squares, the replies\n"
     "in tolerance, the set point and tolerance, and whether the line was up.\n\n"
     "  --sensor ID            the sensor's id (the service's --mqtt-id, else the one from\n"
     "                         identification: orvex-bB-cC-rR-vV)\n"
     "  --from TIME, --to TIME 2026-12-17T10:00:00Z (UTC, seconds optional) or\n"
     "                         '2026-12-17 10:00[:00]' (local time)\n"
     "  --csv                  one line per second with a header naming the units (default)\n"
     "  --json                 one JSON array of objects, the same names\n"
     "  --history TARGET       a SQLite file or postgresql://[user@]host[:port]/dbname\n"
     "                         (password from ~/.pgpass or PGPASSFILE; default: the\n"
     "                         service's file, history.sqlite in $STATE_DIRECTORY, else\n"
     "                         in ~/.local/state/orvex-zevor)\n"
     "  --help                 show this text\n\n"
     "Exit status: 0 ok, 1 the store cannot be read, 2 usage, 5 the output cannot be\n"
     "written.\n",
     true},
    {"spc",
     "spc baseline: takes the minutes of a sensor in [--from, --to) as the baseline of its\n"
     "control chart, stores it beside the history (the service judges by it from its next\n"
     "start or reload) and prints the limits. Refused when the range holds fewer than 5\n"
     "minutes with two or more replies.\n"
     "spc report: writes the shift report of [--from, --to) as an A4 PDF: the chart of the\n"
     "minute means and of their spread, the rule violations, Cp/Cpk per hour and per shift.\n"
     "Judged by the stored baseline, else by the first hour of the range.\n\n"
     "  --sensor ID            the sensor's id (as for history)\n"
     "  --from TIME, --to TIME 2026-12-17T10:00:00Z (UTC, seconds optional) or\n"
     "                         '2026-12-17 10:00[:00]' (local time)\n"
     "  --pdf FILE             report: the PDF to write (replaced whole or not at all)\n"
     "  --shifts LIST          report: the local times the shifts start, as HH:MM separated\n"
     "                         by commas (default 06:00,14:00,22:00, as the service's\n"
     "                         shifts= setting); a shift ends where the next begins\n"
     "  --shift N --date DATE  report: the N-th shift of the list that starts on the local\n"
     "                         date DATE (2026-12-17), instead of --from and --to\n"
     "  --history TARGET       a SQLite file or postgresql://[user@]host[:port]/dbname\n"
     "                         (default: the service's file, as for history)\n"
     "  --help                 show this text\n\n"
     "Exit status: 0 ok, 1 the store cannot be read or written or gives no limits,\n"
     "2 usage, 5 the PDF cannot be written.\n",
     true},
};

}  // namespace

// Pads every name to the longest one plus two spaces so that the summaries line up. For example,
// with "compare", "history" and "monitor" at 7 letters the width is 7, "info" gets 7 + 2 - 4 = 5
// spaces, and each summary starts in column 11. The subtraction cannot wrap because width is at
// least every name's length.
std::string CommandOverview() {
  size_t width = 0;
  for (const CommandRow& row : CommandRows()) width = std::max(width, std::strlen(row.name));
  std::string text = "Commands (orvex-zevor COMMAND --help for more):\n";
  for (const CommandRow& row : CommandRows())
    text += "  " + std::string(row.name) + std::string(width + 2 - std::strlen(row.name), ' ') +
            row.summary + "\n";
  return text;
}

// Looks for the first row whose name equals the command. A command that matches no row, including
// an empty one, falls through to the general help below rather than to an error.
std::string HelpText(const std::string& command) {
  for (const CommandRow& row : CommandRows()) {
    if (command != row.name) continue;
    std::string text = "Usage: orvex-zevor " + command + " " + row.usage + "\n";
    bool own = false;
    for (const Details& d : kDetails)
      if (command == d.name) {
        text += d.text;
        own = d.ownOptions;
      }
    // Commands that read a sensor get the shared port options, a blank line, then the exit
    // statuses. The others return their text as it stands.
    return own ? text : text + kCommon + "\n" + kExits;
  }
  // The general help is the usage line, the overview of all rows, the options every command shares
  // and the exit statuses.
  return "Usage: orvex-zevor COMMAND [options]   (no command: the window)\n" + CommandOverview() +
         "\nOptions of every command:\n" + kCommon + "\n" + kExits;
}

}  // namespace cli
