// The three page toggles of the main panel.
#pragma once
#include "state/callback.h"

// Settings keys of what the window remembers.
constexpr const char* kPageKey = "window/page";
constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kPortKey = "port/device";

// Shows page 1 (Para1), 2 (Para2) or 3 (Calib) with its toggle on; any other number shows 1.
void ShowPage(int page);

ORVEX_CALLBACK(CC_TOGGBTN_Para1);
ORVEX_CALLBACK(CC_TOGGBTN_Para2);
ORVEX_CALLBACK(CC_TOGGBTN_Calib);
