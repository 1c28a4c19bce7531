// The `history` sub-command's output: seconds of the store as CSV (a header naming the units)
// or as a JSON array of objects with the same names. Pure: no Qt, no file.
#pragma once
#include <string>
#include <vector>

#include "core/history_rows.h"

namespace cli {

std::string HistoryCsv(const std::vector<history::SecondRow>& rows);
std::string HistoryJson(const std::vector<history::SecondRow>& rows);
// Seconds since 1970 as "2026-12-17T10:00:00Z".
std::string UtcText(long long seconds);

}  // namespace cli
