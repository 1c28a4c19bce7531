// `orvex-zevor history`: the seconds of one sensor from the service's store, as CSV or JSON.
#include <cstdio>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/history_format.h"
#include "cli/window_options.h"
#include "history/sql_reader.h"
#include "history/store_target.h"

namespace cli {

int RunHistory(const Options& o) {
  const std::string target = o.historyTarget.empty() ? history::DefaultTarget() : o.historyTarget;
  std::string error;
  std::unique_ptr<history::SqlReader> reader = history::SqlReader::open(target, o.sensor, &error);
  std::vector<history::SecondRow> rows;
  if (!reader || !reader->seconds(o.from, o.to, &rows, &error)) {
    std::fprintf(stderr, "orvex-zevor history: %s\n", OneLine(error).c_str());
    return kExitNoHistory;
  }
  const std::string text = o.json ? HistoryJson(rows) : HistoryCsv(rows);
  // A full disk or a closed pipe behind standard output is a failed command, not a success.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "orvex-zevor history: cannot write the output\n");
    return kExitBadFile;
  }
  return kExitOk;
}

}  // namespace cli
