/*
 * Sends one command order and waits for its reply, inside a LinkSequence so that other presses are
 * held until it ends.
 */
#include "link/command_exchange.h"

#include <cstring>

#include "state/globals.h"
#include "link/exchange.h"

int SendCommandOrder(uint16_t order, uint16_t sub, const uint16_t* words, int count) {
  LinkSequence busy;
  WaitLineFree();
  // Filled only after WaitLineFree, since a polling loop's reply decoded into pp would overwrite
  // the words; at most PNUM words are copied.
  if (words && count > 0)
    std::memcpy(pp, words, sizeof(uint16_t) * static_cast<size_t>(count < PNUM ? count : PNUM));
  Request request{static_cast<frame::Order>(order), sub};
  request.waitingText = "Reset Max/Min values...";
  const LinkResult result = Exchange(request);
  if (result == LinkResult::Ok) return 1;
  if (const char* text = FailureText(result, "Timeout-RS-232...")) SetStatus(text);
  return 0;
}
