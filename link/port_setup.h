// Opening the port with the line settings, and the echo check.
#pragma once

// Opens port `port` with the line settings (19200 8N1, no handshake) and installs the receive
// handler; 0, or the negative code of the open failure, whose text is then in the status line
// (the system's reason: ComOpenFailureReason).
int OpenLine(int port);
// Sends the echo frame; 1 when the sensor answers with sync word 0x00AA, else 0.
int CheckComLine(int port);
