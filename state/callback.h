// The signature of every control callback: panel, control, event kind, and the event's data.
// A callback acts on the events its control is meant for and returns 0.
#pragma once

#define ORVEX_CALLBACK(name) \
  int name(int panel, int control, int event, void* callbackData, int eventData1, int eventData2)
