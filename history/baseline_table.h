// The baseline the user fixed for a sensor's control chart: the stretch of its history whose
// minutes give the limits, kept in the store beside the rows (one per sensor, the newest wins).
// Times in seconds since 1970 UTC, [from, to). A failure is false with the reason.
#pragma once
#include <cstdint>
#include <string>

#include "core/spc_limits.h"

namespace history {

struct StoredBaseline {
  bool found = false;  // false: the store holds none for the sensor (or predates the table)
  int64_t from = 0, to = 0;
  int64_t setAt = 0;   // when it was fixed
};

// Writes (or replaces) the sensor's baseline on a writable connection of its own, which
// brings an older store's schema up to date first.
bool WriteBaseline(const std::string& target, const std::string& sensor,
                   const StoredBaseline& baseline, std::string* error);

// Reads the sensor's baseline on a read-only connection; a store without the table has none.
bool ReadBaseline(const std::string& target, const std::string& sensor, StoredBaseline* out,
                  std::string* error);

// The control limits from the rows of [from, to) of the sensor (ComputeBaseline over their
// minutes). False with the reason when the rows cannot be read or give no limits.
bool LimitsFromStore(const std::string& target, const std::string& sensor, int64_t from,
                     int64_t to, spc::Limits* out, std::string* error);

// The limits of the baseline stored for the sensor: `found` false (and true returned) when
// none is stored.
bool StoredLimits(const std::string& target, const std::string& sensor, bool* found,
                  spc::Limits* out, std::string* error);

}  // namespace history
