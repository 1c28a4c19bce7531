// The command exchanges of tracking and calibration (order codes 11, 12 and 13): one request
// with the payload words pp holds, "Reset Max/Min values..." while waiting, one reply.
#pragma once
#include <cstdint>

// Sends order `order` with sub-argument `sub` and pp as it stands, and waits up to TIMEOUT for
// the reply to that order. 1 with the reply decoded into pp; 0 on timeout, with
// "Timeout-RS-232..." in szStatus and the status line left showing the waiting text.
int SendCommandOrder(uint16_t order, uint16_t sub);
