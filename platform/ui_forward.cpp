// The operations of ui.h, each handed to the backend installed now.
#include <utility>

#include "platform/settings.h"
#include "platform/ui_backend.h"
#include "platform/ui_test_hooks.h"

#define ORVEX_UI_FORWARD(result, name, params, args, fallback) \
  result name params { return CurrentUiBackend().name args; }
ORVEX_UI_OPERATIONS(ORVEX_UI_FORWARD)
#undef ORVEX_UI_FORWARD

namespace {
TextWatcher g_textWatcher;
}  // namespace

void WatchCtrlTexts(TextWatcher watcher) { g_textWatcher = std::move(watcher); }

int ReportHeldCtrlText(int panel, int control, const char* text) {
  // A null text is refused with -1 and the watcher is not called; otherwise the result is 0, with
  // or without a watcher.
  if (!text) return -1;
  if (g_textWatcher) g_textWatcher(panel, control, text);
  return 0;
}

int SetCtrlVal(int panel, int control, const char* text) {
  const int result = CurrentUiBackend().SetCtrlVal(panel, control, text);
  // Only a set the backend reports as done (0) reaches the watcher, so a test never sees text that
  // no control took.
  if (result == 0 && g_textWatcher) g_textWatcher(panel, control, text);
  return result;
}
