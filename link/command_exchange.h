// The command exchanges of tracking and calibration (order codes 11, 12 and 13): one request
// with the payload words pp holds, "Reset Max/Min values..." while waiting, one reply.
#pragma once
#include <cstdint>

// Sends order `order` with sub-argument `sub` and waits up to TIMEOUT for its reply. Pressed
// inside a polling loop, it first lets the loop's request on the line be answered; only then
// are the first `count` payload words set from `words` (the rest of pp goes as it stands).
// 1 with the reply decoded into pp; 0 otherwise, with the failure in szStatus and the status
// line left showing the waiting text.
int SendCommandOrder(uint16_t order, uint16_t sub, const uint16_t* words = nullptr, int count = 0);
