// The JSON the page server answers with (snake_case names, units in the names or beside the
// values). Every value is the sensor's: null while there is none.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <vector>

#include "core/history_buckets.h"
#include "core/history_rows.h"
#include "core/live_sample.h"
#include "web/page_server.h"

namespace webjson {

// The newest value (null `newest` or sequence 0: none yet) with its age in seconds and whether
// it is stale, the extremes since the push before, and the service's state with the shift it
// is in (null: none). `type` names the message on the WebSocket.
QByteArray Live(const LiveSample* newest, double ageSeconds, bool stale, const LiveSpan& span,
                const WebServiceState& state, double staleAfter, int liveClients,
                long long dropped);
// Both RAM pages word by word: index, parameter word, name, unit, value (null: not read).
QByteArray Pages(const uint16_t (*pages)[15]);
QByteArray History(int64_t from, int64_t to, const history::BucketFold& fold);
QByteArray Events(int64_t from, int64_t to, const std::vector<history::Event>& events,
                  bool truncated);
// One event as the WebSocket pushes it.
QByteArray LiveEvent(int64_t wallMs, const char* kind, const std::string& text);

}  // namespace webjson
