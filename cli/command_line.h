// The sub-commands of the program: `orvex-zevor COMMAND [options]`, one per row of
// cli/command_table.h.
// The line is parsed before any Qt application object exists; a good one then runs on a
// QCoreApplication of its own: no window, no display.
#pragma once

// Runs the sub-command of argv (no Qt application object may exist yet); the exit status
// (cli/exit_status.h).
int RunCommandLine(int argc, char** argv);
