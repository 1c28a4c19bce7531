// The sub-commands, one row each: ROW("name", "usage", "summary", run)
//   name     the word after the program's name
//   usage    what follows "orvex-zevor NAME" in its usage line
//   summary  its line in the overview of `orvex-zevor --help`
//   run      the function that runs it once the line is good (cli/commands.h)
// The overview, the usage lines, the check of the first word and the dispatch are all made
// from these rows, so a new sub-command is one row here, its function, its options in
// cli/options.cpp and (if it has options of its own) its text in cli/command_help.cpp.
// A list of macro rows rather than an array: the pure parser (which the fuzzers link) takes the
// names and texts, only the program takes the functions.
#pragma once

#define ORVEX_SUB_COMMANDS(ROW)                                                                \
  ROW("info", "[--json] [options]", "show the sensor's port, firmware, CCD and board", RunInfo) \
  ROW("get", "--to FILE [--from ram|eeprom] [options]",                                        \
      "read both parameter pages into a parameter file", RunGet)                               \
  ROW("send", "FILE [--to ram|eeprom] [--strict] [options]",                                   \
      "write a parameter file to the sensor and verify it", RunSend)                           \
  ROW("compare", "FILE [--from ram|eeprom] [options]",                                         \
      "compare a parameter file with the sensor word by word", RunCompare)                     \
  ROW("monitor", "[--seconds S | --count N] [--csv FILE|-] [--mqtt URL ...] [options]",        \
      "poll the live values as CSV lines, and publish them to MQTT", RunMonitor)               \
  ROW("history", "--sensor ID --from TIME --to TIME [--csv|--json] [--history TARGET]",       \
      "print the seconds the service kept of a sensor", RunHistory)                           \
  ROW("spc", "baseline|report --sensor ID --from TIME --to TIME [--pdf FILE] [--shifts LIST]\n" \
             "                       [--shift N --date DATE] [--history TARGET]",              \
      "fix a sensor's control-chart baseline, or write a shift report as PDF", RunSpc)
