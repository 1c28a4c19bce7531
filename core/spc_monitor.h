// The control chart kept up to date as the seconds come: fed the service's per-second rows, it
// closes a minute's subgroup as soon as a row of a later minute arrives (or the clock passes
// the minute with the line silent) and hands back at once the rule violations that subgroup
// completes, for an event, an MQTT alarm or a discrete input of the PLC. Pure; a row older
// than the open minute is counted and otherwise ignored, never folded into a closed minute.
#pragma once
#include <cstdint>
#include <vector>

#include "core/history_rows.h"
#include "core/spc_limits.h"
#include "core/spc_rules.h"
#include "core/spc_subgroups.h"

namespace spc {

class OnlineMonitor {
 public:
  explicit OnlineMonitor(const Limits& limits) : m_limits(limits) {}

  // Takes one second; returns the violations of the minute this row closed (usually none).
  std::vector<Violation> add(const history::SecondRow& row);
  // Closes the open minute once `second` (the wall clock, s since 1970 UTC) lies in a later
  // minute, so a line that fell silent still has its last minute judged.
  std::vector<Violation> closeBefore(int64_t second);
  // New limits (a new baseline): the runs of the rules start afresh, the open minute stays.
  void setLimits(const Limits& limits);

  // The newest closed subgroup; valid once closedMinutes() > 0.
  const Subgroup& lastClosed() const { return m_last; }
  long long closedMinutes() const { return m_closed; }
  long long lateRows() const { return m_late; }
  const Limits& limits() const { return m_limits; }

 private:
  std::vector<Violation> close();

  Limits m_limits;
  SubgroupBuilder m_open;
  RuleChecker m_rules;
  Subgroup m_last;
  long long m_closed = 0;
  long long m_late = 0;
  int64_t m_lastClosedMinute = 0;
};

}  // namespace spc
