/*
 * Makes the widgets code the platform's user-interface backend. WidgetsUi hands each operation in
 * ORVEX_UI_OPERATIONS, plus the text form of SetCtrlVal, the dialogs and the window-shown checks,
 * to its namesake in widgets_ui. UseWidgetsUserInterface installs one instance with SetUiBackend.
 */
#include "platform/widgets/widgets_ui.h"

#include "platform/ui_backend.h"
#include "platform/ui_test_hooks.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/widgets_ops.h"

namespace {

class WidgetsUi : public UiBackend {
 public:
// Each operation entry becomes an override that passes its arguments on unchanged; the fallback
// argument goes unused here.
#define ORVEX_UI_OVERRIDE(result, name, params, args, fallback) \
  result name params override { return widgets_ui::name args; }
  ORVEX_UI_OPERATIONS(ORVEX_UI_OVERRIDE)
#undef ORVEX_UI_OVERRIDE
  int SetCtrlVal(int panel, int control, const char* text) override {
    return widgets_ui::SetCtrlVal(panel, control, text);
  }

  int AskConfirm(const char* title, const char* message) override {
    return widgets_ui::AskConfirm(title, message);
  }
  void ShowMessage(const char* title, const char* message) override {
    widgets_ui::ShowMessage(title, message);
  }
  int AskFileSelect(const char* directory, const char* defaultName, const char* filters,
                    const char* title, int buttonLabel, int restrictExtension,
                    std::string* path) override {
    return widgets_ui::AskFileSelect(directory, defaultName, filters, title, buttonLabel,
                                     restrictExtension, path);
  }
  bool WindowShown() override { return widgets_ui::WindowShown(); }
  void WatchWindowsShown(void (*shownAgain)()) override {
    widgets_ui::WatchWindowsShown(shownAgain);
  }
  // Takes the same path as a real close request: the panel's callback gets EVENT_CLOSE, and the
  // window stays open.
  void RaisePanelClose(int panel) override { SimulatePanelClose(panel); }
};

}  // namespace

void UseWidgetsUserInterface() {
  // Static, so the pointer handed to SetUiBackend stays valid for the rest of the program.
  static WidgetsUi backend;
  SetUiBackend(&backend);
}
