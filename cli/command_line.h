// The sub-commands of the program: `orvex-zevor info|get|send|compare|monitor [options]`.
// They run on a QCoreApplication the caller has made: no window, no display.
#pragma once

// True when argv[1] names a sub-command (or asks for the sub-commands' help).
bool IsSubCommandLine(int argc, char** argv);
// Runs the sub-command of argv; the exit status (cli/exit_status.h).
int RunCommandLine(int argc, char** argv);
