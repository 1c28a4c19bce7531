#include "cli/command_line.h"

#include <QCoreApplication>
#include <cstdio>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/window_options.h"

int RunCommandLine(int argc, char** argv) {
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
  if (o.command == "info") return cli::RunInfo(o);
  if (o.command == "get") return cli::RunGet(o);
  if (o.command == "send") return cli::RunSend(o);
  if (o.command == "compare") return cli::RunCompare(o);
  return cli::RunMonitor(o);
}
