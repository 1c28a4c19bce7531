// The window's command line: `orvex-zevor [--simulate[=SCENARIO]] [--port DEVICE]
// [--trace FILE] [--help] [--version]` plus Qt's own options, checked before any Qt
// application object exists, so that a wrong line is refused the same with or without a
// display. Pure: no port, no file.
#pragma once
#include <string>
#include <vector>

namespace cli {

struct WindowOptions {
  std::string error;  // one line; empty when the line is good
  bool help = false;
  bool version = false;
  bool simulate = false;
  std::string scenario = "default";
  std::string port;       // empty: the remembered port
  std::string traceFile;  // empty: no traffic log
};

// Parses `args` (program name left out). Qt's own options (-style Fusion, -platform xcb,
// -stylesheet FILE, -reverse, ...) are passed over with their values: Qt takes them later.
WindowOptions ParseWindowArgs(const std::vector<std::string>& args);

// What to do with a command line whose first word is not an option: a sub-command, or a
// word that is none (an error naming it). Empty when `word` is a sub-command.
std::string UnknownCommandError(const std::string& word);

// `text` fit for one line of standard error: control characters (a newline, an escape
// sequence given in an argument) shown as '?'.
std::string OneLine(const std::string& text);

}  // namespace cli
