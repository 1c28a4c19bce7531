// Start-up and shutdown of the tool.
#pragma once
#include <string>
#include <vector>

#include "state/callback.h"

struct StartOptions {
  std::vector<std::string> ports;  // devices behind port numbers 1, 2, ...
  std::string layoutFile;          // empty: the first found in LayoutFolders(program's folder)
  bool rememberedPort = false;     // start on the port used last time when it is listed
};

// Where the layout file and the logos are looked for: the program's folder (the build tree),
// then ../share/orvex-zevor beside it (an installed program in bin/).
std::vector<std::string> LayoutFolders(const std::string& programDir);
// The layout file in the first of `folders` that holds it; empty when none does.
std::string FindLayoutFile(const std::vector<std::string>& folders);

// Loads the panels, sets the start values, shows the window with "Connecting to COM1 ..."
// and then runs the start-up conversation on the chosen port.
// 0 when the window is up; -1 when the layout file is missing or a panel cannot be loaded:
// nothing is shown, and standard error (and a message box, when a screen exists) says what
// is missing and where it was looked for.
int StartTool(const StartOptions& options);
// Closes the port and frees the panels after the event loop has returned; the exit code, 0.
int EndTool();
// Start-up, event loop and shutdown in one: the program's exit code.
int RunTool(const StartOptions& options);

void InitVars();
int CC_PANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);
