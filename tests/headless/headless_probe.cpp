// The sub-commands on the protocol stack and the headless backend alone, in a program of their
// own: the build checks with ldd that it loads neither Qt Widgets nor Qt Gui.
#include "cli/command_line.h"
#include "cli/options.h"

int main(int argc, char** argv) {
  if (argc < 2 || !cli::IsCommand(argv[1])) return 2;
  return RunCommandLine(argc, argv);
}
