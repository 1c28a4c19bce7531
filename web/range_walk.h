// Answers that read a range of the history: the chart's buckets and the CSV of the seconds.
// The range is read an hour at a time, one hour per turn of the event loop, so a year-long
// range never sits in memory whole and the sensor's polling goes on between the hours. The
// CSV goes out as it is read, and waits while the client has a megabyte unread.
#pragma once
#include <cstdint>

#include "core/history_rows.h"
#include "core/spc_limits.h"

class HttpClient;

namespace webwalk {

constexpr int64_t kStepSeconds = 3600;  // seconds read from the store in one call

// Answers `client` with the buckets of [from, to) (about `points` of them) as JSON, or 500 with
// the store's reason.
void AnswerHistory(HttpClient* client, history::Reader* reader, int64_t from, int64_t to,
                   int points);
// Streams [from, to) as CSV with a header naming the units; a store that fails midway cuts the
// connection, so the download is seen to be incomplete.
void AnswerCsv(HttpClient* client, history::Reader* reader, int64_t from, int64_t to);

// Answers `client` with the control chart and capability of [from, to) as JSON: the minutes
// are pooled as the hours are read, so only the minutes are held; limits from `baseline`, or
// from the first hour of the range when it is null. 500 with the store's reason.
void AnswerSpc(HttpClient* client, history::Reader* reader, int64_t from, int64_t to,
               const spc::Limits* baseline);

}  // namespace webwalk
