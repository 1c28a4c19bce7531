// The one signal watcher of the tool, the sub-commands and the service. The handler of
// SIGTERM, SIGINT and SIGHUP only writes a byte to a pipe; a notifier on the pipe's other end
// wakes the event loop at once (also inside a polling loop) and the hooks run from event
// handling. Nothing ticks while no signal comes.
#pragma once

// `terminate` runs after SIGTERM or SIGINT, `reload` after SIGHUP (a null hook ignores its
// signals' calls). A second call replaces the hooks. False when the pipe or a handler cannot
// be set up; the signals then keep their default action.
bool WatchSignals(void (*terminate)(), void (*reload)());

// SIGINT, SIGTERM and SIGHUP raise the close request of a panel, as closing its window would:
// a closed terminal or session (ssh gone, terminal window shut) ends the tool as cleanly.
bool CloseOnTerminationSignals(int panel);
// The same for a program without a window: `call` runs from event handling after any of them.
bool CallOnTerminationSignals(void (*call)());
