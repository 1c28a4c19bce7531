// SIGTERM, SIGINT and SIGHUP turned into calls from event handling: the handler only writes a
// byte to a pipe, whose notifier wakes the event loop at once (also inside a polling loop).
#pragma once

// `terminate` runs after SIGTERM or SIGINT, `reload` after SIGHUP.
bool WatchServiceSignals(void (*terminate)(), void (*reload)());
