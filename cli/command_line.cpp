#include "cli/command_line.h"

#include <QCoreApplication>
#include <cstdio>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/window_options.h"
#include "link/trace.h"
#include "params/start_up.h"
#include "platform/headless/headless_ui.h"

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
  QCoreApplication app(argc, argv);
  int status = kExitOk;
  if (o.command == "info") status = cli::RunInfo(o);
  else if (o.command == "get") status = cli::RunGet(o);
  else if (o.command == "send") status = cli::RunSend(o);
  else if (o.command == "compare") status = cli::RunCompare(o);
  else if (o.command == "history") status = cli::RunHistory(o);
  else status = cli::RunMonitor(o);
  // A traffic log asked for and not written whole is a failed output like any other file.
  return status == kExitOk && TraceFailed() ? kExitBadFile : status;
}
