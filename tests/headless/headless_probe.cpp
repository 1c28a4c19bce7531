// The sub-commands on the protocol stack and the headless backend alone, in a program of their
// own: the build checks with ldd that it loads neither Qt Widgets nor Qt Gui.
#include <QCoreApplication>

#include "cli/command_line.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!IsSubCommandLine(argc, argv)) return 2;
  return RunCommandLine(argc, argv);
}
