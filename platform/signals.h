// SIGINT, SIGTERM and SIGHUP raise the close request of a panel, as closing its window would.
#pragma once

void CloseOnTerminationSignals(int panel);
// The same for a program without a window: `call` runs from event handling after a signal.
void CallOnTerminationSignals(void (*call)());
