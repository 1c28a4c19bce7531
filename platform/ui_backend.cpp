/*
 * Gives the UiBackend base class its do-nothing answers and holds the one backend that every
 * forwarded operation reaches. Each listed operation returns the fallback from its list entry. The
 * pop-ups decline or cancel, and WindowShown says yes. A default instance stands in while none is
 * installed.
 */
#include "platform/ui_backend.h"

namespace {
UiBackend g_none;  // every operation fails quietly
UiBackend* g_current = &g_none;
}  // namespace

UiBackend::~UiBackend() = default;

// What an operation does with nothing to show it on: a panel that does not exist.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define ORVEX_UI_DEFAULT(result, name, params, args, fallback) \
  result UiBackend::name params { return fallback; }
ORVEX_UI_OPERATIONS(ORVEX_UI_DEFAULT)
#undef ORVEX_UI_DEFAULT
int UiBackend::SetCtrlVal(int panel, int control, const char* text) { return -1; }

int UiBackend::AskConfirm(const char* title, const char* message) { return 0; }
void UiBackend::ShowMessage(const char* title, const char* message) {}
int UiBackend::AskFileSelect(const char* directory, const char* defaultName, const char* filters,
                             const char* title, int buttonLabel, int restrictExtension,
                             std::string* path) {
  return 0;
}
bool UiBackend::WindowShown() { return true; }
void UiBackend::WatchWindowsShown(void (*shownAgain)()) {}
void UiBackend::RaisePanelClose(int panel) {}
#pragma GCC diagnostic pop

// A null pointer restores the do-nothing instance, so CurrentUiBackend never dereferences null.
void SetUiBackend(UiBackend* backend) { g_current = backend ? backend : &g_none; }
UiBackend& CurrentUiBackend() { return *g_current; }
