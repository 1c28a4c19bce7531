// The service's control chart of one sensor: the per-second rows it writes, judged minute by
// minute against limits from the baseline the user fixed, or, without one, from the first
// hour of rows this chart sees (until that hour is whole nothing is judged). Each rule
// violation goes to the callback; outOfControl() tells whether the newest closed minute
// broke a rule. Single thread, no files: the service hands in the rows and the limits.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/history_rows.h"
#include "core/spc_monitor.h"

class ControlChart {
 public:
  explicit ControlChart(std::function<void(const spc::Violation&)> onViolation)
      : m_onViolation(std::move(onViolation)) {}

  // Limits from a fixed baseline; null: learn them from the first hour of rows from now on.
  void setLimits(const spc::Limits* limits);
  void add(const history::SecondRow& row);
  // Judges the open minute once `second` (the wall clock, s since 1970 UTC) lies past it.
  void closeBefore(int64_t second);

  bool judging() const { return m_monitor != nullptr; }
  bool outOfControl() const { return m_out; }
  // Why the learning of the first hour failed, once (for the log); empty when it did not.
  std::string takeLearnFailure();

 private:
  void handle(const std::vector<spc::Violation>& violations, long long closedBefore);
  void learn(const history::SecondRow& row);

  std::function<void(const spc::Violation&)> m_onViolation;
  std::unique_ptr<spc::OnlineMonitor> m_monitor;
  std::vector<history::SecondRow> m_learning;  // rows until an hour of them is here
  std::string m_learnFailure;
  bool m_out = false;
};
