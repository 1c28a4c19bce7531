// Port set-up and line check: opening the port, the echo check and the start-up conversation.
#pragma once
#include "app/callback.h"

// Opens port `port` at 19200 baud, 8N1, no handshake, and installs the frame receive handler.
// 0 when open; otherwise the negative code of OpenComConfig, its text in the status line.
int OpenSensorPort(int port);
// Opens port `port` with the line settings and runs the start-up conversation; the outcome is
// the status line only.
void InitRS232(int port);
// Sends the echo frame; 1 when the sensor answers with sync word 0x00AA, else 0.
int CheckComLine(int port);
ORVEX_CALLBACK(CC_DropDCom);
