// Who carries out the user-interface operations of ui.h. The operations are free functions the
// logic calls by name; each hands itself to the backend installed now. The window installs the
// one on Qt widgets (platform/widgets/), the sub-commands and the service the one that only
// records (platform/headless/). With none installed every operation does nothing and fails as
// on a panel that does not exist.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui.h"
#include "platform/ui_operations.h"

class UiBackend {
 public:
  UiBackend() = default;
  virtual ~UiBackend();
  UiBackend(const UiBackend&) = delete;
  UiBackend& operator=(const UiBackend&) = delete;

#define ORVEX_UI_DECLARE(result, name, params, args, fallback) virtual result name params;
  ORVEX_UI_OPERATIONS(ORVEX_UI_DECLARE)
#undef ORVEX_UI_DECLARE
  virtual int SetCtrlVal(int panel, int control, const char* text);

  // Pop-ups, asked only when no scripted answer waits (the layer records every call itself).
  // A yes/no question: 1 yes, 0 no. The default answers no.
  virtual int AskConfirm(const char* title, const char* message);
  // A message with an OK button. The default shows nothing.
  virtual void ShowMessage(const char* title, const char* message);
  // A file dialog: 0 cancelled, 1 an existing file, 2 a new file (its path in `path`).
  // The default cancels.
  virtual int AskFileSelect(const char* directory, const char* defaultName, const char* filters,
                            const char* title, int buttonLabel, int restrictExtension,
                            std::string* path);

  // Whether one of the tool's windows is on the screen; the live views draw only then. The
  // default says yes: with nothing to show, a draw costs nothing worth saving.
  virtual bool WindowShown();
  // Calls `shownAgain` from the event loop whenever a window of the tool comes on the screen
  // again (restored, or shown the first time). The default never calls it.
  virtual void WatchWindowsShown(void (*shownAgain)());
  // Raises the close request of a panel, as closing its window would. The default does nothing.
  virtual void RaisePanelClose(int panel);
};

// Installs `backend` for every operation from now on; nullptr goes back to none. The caller
// keeps it alive while it is installed.
void SetUiBackend(UiBackend* backend);
UiBackend& CurrentUiBackend();
