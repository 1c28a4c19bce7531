// The port set-up: opening the port and the start-up conversation with the sensor.
#pragma once
#include "state/callback.h"

// Opens port `port` with the line settings and runs the start-up conversation; the outcome is
// the status line only.
void InitRS232(int port);
ORVEX_CALLBACK(CC_DropDCom);
