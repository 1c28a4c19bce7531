// The request/reply exchange: building a transmit frame, the frame receive handler and the
// wait for a reply. The handler runs only inside event handling (ProcessSystemEvents).
#pragma once
#include <cstdint>

#include "app/globals.h"

// Builds the 36-byte request in szWriteBuf.
void FillTxBuf(uint16_t order, uint16_t sub, const uint16_t* payload);
// Writes the 36-byte frame of szWriteBuf to a port (com by default); the count written goes
// into nBytesW and is returned (negative when the port is not open).
int WriteTxBuf(int port = com);
// Decodes the 36 bytes of szReadBuf into pp; 1 for a raw-values reply, 0 otherwise.
int GetRxBuf();
// The frame receive handler, installed with eventMask, notify count 36 and event char sync.
void RX_Receive_Function(int port, int eventBits, void* callbackData);
// Installs the frame receive handler on a port (com by default), or removes it (event mask 0).
void InstallFrameHandler(int port = com);
void RemoveFrameHandler();
// Whether the frame receive handler is installed (it is off while raw bytes are read).
bool FrameHandlerInstalled();
// Waits for rx_flag; 1 when a reply arrived, 0 after TIMEOUT ("Timeout-RS-232..." in szStatus).
int WaitRxFull();
// For replies that are not frames (firmware text, data blocks), read with the frame handler
// removed: waits until `count` bytes are waiting or TIMEOUT has passed (then `timeoutText`
// goes into szStatus), reads what is waiting into szReadBuf (at most its size) and returns
// the number waiting when the wait ended; the count read goes into nBytesR.
int ReadRawReply(int count, const char* timeoutText);
// Shows szStatus in the status line.
void ShowStatus();
// Puts a text into szStatus and shows it.
void ShowStatusText(const char* text);
// Shows a text in the status line and leaves szStatus alone (waiting texts).
void ShowText(const char* text);
