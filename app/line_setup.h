// The port set-up: opening the port and the start-up conversation with the sensor.
#pragma once
#include <string>

#include "state/callback.h"

// The port as the user knows it: "COM1 /dev/ttyUSB0" (just "COM3" when no device is behind
// the number).
std::string PortName(int port);

// Opens port `port` with the line settings and runs the start-up conversation; the outcome is
// the status line only.
void InitRS232(int port);
ORVEX_CALLBACK(CC_DropDCom);
