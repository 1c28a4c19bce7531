// The operations of platform/ui.h as the widgets files implement them, in namespace widgets_ui;
// the widgets backend hands each operation to its namesake here.
#pragma once
#include <string>

#include "platform/ui.h"
#include "platform/ui_operations.h"

namespace widgets_ui {
#define ORVEX_UI_DECLARE(result, name, params, args, fallback) result name params;
ORVEX_UI_OPERATIONS(ORVEX_UI_DECLARE)
#undef ORVEX_UI_DECLARE
int SetCtrlVal(int panel, int control, const char* text);
}  // namespace widgets_ui
