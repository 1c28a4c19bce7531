// The sub-commands, each on an opened session. Each returns its exit status.
#pragma once
#include "cli/options.h"

namespace cli {

int RunInfo(const Options& options);
int RunGet(const Options& options);
int RunSend(const Options& options);
int RunCompare(const Options& options);
int RunMonitor(const Options& options);
int RunHistory(const Options& options);

}  // namespace cli
