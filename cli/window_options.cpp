#include "cli/window_options.h"

#include <cstring>

#include "cli/options.h"

namespace cli {

namespace {

// Qt's options, spelled with one dash or two. Those that take a value take the next word.
const char* const kQtWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",    "geometry",      "title",   "display",
    "style",    "stylesheet",         "session",       "name",    "visual",
};
const char* const kQtFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount",
                                "testability"};
// Qt also reads these two as -name=VALUE.
const char* const kQtWithEquals[] = {"style", "stylesheet", "qmljsdebugger"};

// "style" for "-style" or "--style"; empty for anything that is no dash option.
std::string dashName(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return {};
  return arg.substr(arg[1] == '-' ? 2 : 1);
}

template <size_t N>
bool among(const std::string& name, const char* const (&names)[N]) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// True when args[i] is one of Qt's options; its value, if it takes one, is passed over too.
bool skipQtOption(const std::vector<std::string>& args, size_t& i, std::string* error) {
  const std::string name = dashName(args[i]);
  if (name.empty()) return false;
  if (among(name, kQtFlags)) return true;
  if (among(name, kQtWithValue)) {
    if (i + 1 >= args.size()) *error = "-" + name + " needs a value";
    else ++i;
    return true;
  }
  const size_t eq = name.find('=');
  return eq != std::string::npos && among(name.substr(0, eq), kQtWithEquals);
}

}  // namespace

std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return line;
}

std::string UnknownCommandError(const std::string& word) {
  if (IsCommand(word)) return {};
  std::string commands;
  for (const std::string& c : Commands()) commands += (commands.empty() ? "" : ", ") + c;
  return "unknown command '" + word + "' (commands: " + commands + ")";
}

WindowOptions ParseWindowArgs(const std::vector<std::string>& args) {
  WindowOptions o;
  bool portGiven = false, traceGiven = false;
  for (size_t i = 0; i < args.size() && o.error.empty(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--simulate") {
      o.simulate = true;
    } else if (a.rfind("--simulate=", 0) == 0) {
      o.simulate = true;
      o.scenario = a.substr(std::strlen("--simulate="));
    } else if (TakeValue(args, i, "--port", &o.port, &o.error)) {
      portGiven = true;
    } else if (TakeValue(args, i, "--trace", &o.traceFile, &o.error)) {
      traceGiven = true;
    } else if (skipQtOption(args, i, &o.error)) {
    } else if (!a.empty() && a[0] == '-') {
      o.error = "unknown option '" + a.substr(0, a.find('=')) + "'";
    } else {
      // A sub-command is only one as the first word, and never reaches this check.
      o.error = i == 0 && !IsCommand(a) ? UnknownCommandError(a)
                                        : "unexpected argument '" + a + "'";
    }
  }
  if (!o.error.empty() || o.help || o.version) return o;
  // An empty name would silently mean "the first port found" or no log at all.
  if (portGiven && o.port.empty()) o.error = "--port needs a device name, not an empty text";
  else if (traceGiven && o.traceFile.empty())
    o.error = "--trace needs a file name, not an empty text";
  return o;
}

}  // namespace cli
