// Start-up and shutdown of the tool.
#pragma once
#include <string>
#include <vector>

#include "state/callback.h"

struct StartOptions {
  std::vector<std::string> ports;  // devices behind port numbers 1, 2, ...
  std::string layoutFile;          // empty: the layout file next to the program
  bool rememberedPort = false;     // start on the port used last time when it is listed
};

// Loads the panels, sets the start values, sets up port 1 and shows the window.
// 0 when the window is up, -1 when a panel cannot be loaded (nothing is shown).
int StartTool(const StartOptions& options);
// Closes the port and frees the panels after the event loop has returned; the exit code, 0.
int EndTool();
// Start-up, event loop and shutdown in one: the program's exit code.
int RunTool(const StartOptions& options);

void InitVars();
int CC_PANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);
