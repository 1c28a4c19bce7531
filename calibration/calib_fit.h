// Calibration points, the straight-line fit and storing the new slope and offset.
#pragma once
#include "app/callback.h"

ORVEX_CALLBACK(CC_ButtonAcceptObject1);
ORVEX_CALLBACK(CC_ButtonAcceptObject2);
ORVEX_CALLBACK(CC_ButtonDoFit);
ORVEX_CALLBACK(CC_ButtonSaveCalValues);
