#include "cli/command_line.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/window_options.h"
#include "link/trace.h"
#include "params/start_up.h"
#include "platform/headless/headless_ui.h"

namespace {

// The function of each row of cli/command_table.h.
struct Runner {
  const char* name;
  int (*run)(const cli::Options&);
};
#define ORVEX_RUN_ROW(name, usage, summary, run) {name, &cli::run},
const Runner kRunners[] = {ORVEX_SUB_COMMANDS(ORVEX_RUN_ROW)};
#undef ORVEX_RUN_ROW

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // No window: what the logic shows is recorded, nothing is drawn.
  UseHeadlessUserInterface();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const cli::Options o = cli::Parse(args);
  if (o.help) {
    std::fputs(cli::HelpText(o.command).c_str(), stdout);
    return kExitOk;
  }
  if (!o.error.empty()) {
    std::fprintf(stderr, "orvex-zevor %s: %s (see orvex-zevor %s --help)\n", o.command.c_str(),
                 cli::OneLine(o.error).c_str(), o.command.c_str());
    return kExitUsage;
  }
  // The line is decided: only now the event loop the port needs (no window, no display).
  // The program may have made one already (a QApplication for a command that draws a PDF).
  std::unique_ptr<QCoreApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  int status = kExitUsage;
  for (const Runner& r : kRunners)
    if (o.command == r.name) status = r.run(o);
  // A traffic log asked for and not written whole is a failed output like any other file.
  return status == kExitOk && TraceFailed() ? kExitBadFile : status;
}
