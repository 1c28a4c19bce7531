// SIGINT and SIGTERM raise the close request of a panel, as closing its window would.
#pragma once

void CloseOnTerminationSignals(int panel);
