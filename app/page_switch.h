// The three page toggles of the main panel.
#pragma once
#include "state/callback.h"

ORVEX_CALLBACK(CC_TOGGBTN_Para1);
ORVEX_CALLBACK(CC_TOGGBTN_Para2);
ORVEX_CALLBACK(CC_TOGGBTN_Calib);
