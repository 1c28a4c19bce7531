// Device identification: hardware information (order code 10) and firmware text (order code 7).
#pragma once

// 1 when a hardware reply with order code 10 arrived and was applied, else 0.
int GetHARDWAREInfo();
// Number of bytes waiting when the wait for the firmware text ended; 72 or more = text arrived.
int GetVERSIONInfo();
