// Any command line, NUL-separated as the program's arguments are, read by the sub-commands'
// parser (and through it the broker options' parser) and by the window's check. Properties: a
// line taken names a sub-command and nothing that excludes each other, and broker options that
// keep to their rule; a password given to --mqtt-password never shows in an error;
// Qt's own options in front of a window line change nothing of what the line means.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "cli/options.h"
#include "cli/window_options.h"

namespace {

std::vector<std::string> splitArgs(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += static_cast<char>(data[i]);
  }
  if (size == 0) args.clear();
  return args;
}

// The line with the password of each --mqtt-password=V replaced by other characters, when
// the option stands where an option is expected (not as the value of the word before it).
// False when the line has no such password.
bool withOtherPasswords(const std::vector<std::string>& args, std::vector<std::string>* out) {
  const std::string name = "--mqtt-password=";
  *out = args;
  bool any = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind(name, 0) != 0 || args[i].size() == name.size()) continue;
    if (i > 0 && !args[i - 1].empty() && args[i - 1][0] == '-' &&
        args[i - 1].find('=') == std::string::npos)
      continue;  // perhaps the value of an option before it
    (*out)[i] = name + std::string(args[i].size() - name.size(), '\x01');
    any = true;
  }
  return any;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args = splitArgs(data, size);

  const cli::Options o = cli::Parse(args);
  if (o.error.empty() && !o.help) {
    FUZZ_CHECK(cli::IsCommand(o.command));
    FUZZ_CHECK(!(o.simulate && !o.port.empty()));
    FUZZ_CHECK(o.seconds >= 0 && o.count >= 0);
    // The broker's options hold to their one rule, whatever the order they came in.
    FUZZ_CHECK(o.mqtt.rateHz >= 0 && o.mqtt.rateHz <= publish::kMostRateHz);
    FUZZ_CHECK(o.mqtt.sensorId.empty() || publish::IsValidSensorId(o.mqtt.sensorId));
    publish::BrokerUrl url;
    std::string why;
    if (!o.mqtt.url.empty()) FUZZ_CHECK(publish::ParseBrokerUrl(o.mqtt.url, &url, &why));
  }
  const cli::WindowOptions w = cli::ParseWindowArgs(args);
  // An error never depends on a password's value: it is never shown.
  std::vector<std::string> other;
  if (withOtherPasswords(args, &other)) {
    FUZZ_CHECK(cli::Parse(other).error == o.error);
    FUZZ_CHECK(cli::ParseWindowArgs(other).error == w.error);
  }
  // Qt's options in front: the same meaning (only the wording of an error about the first
  // word may differ, since it is then no longer the first word).
  std::vector<std::string> withQt = {"-style", "Fusion", "-reverse", "--platform", "xcb"};
  withQt.insert(withQt.end(), args.begin(), args.end());
  const cli::WindowOptions q = cli::ParseWindowArgs(withQt);
  FUZZ_CHECK(q.error.empty() == w.error.empty());
  if (w.error.empty()) {
    FUZZ_CHECK(q.help == w.help && q.version == w.version && q.simulate == w.simulate);
    FUZZ_CHECK(q.scenario == w.scenario && q.port == w.port && q.traceFile == w.traceFile);
  }
  return 0;
}
