/*
 * Monotonic clock, sleep and local UTC offset, built on std::chrono and localtime_r.
 */
#include "platform/timing.h"

#include <chrono>
#include <ctime>
#include <thread>

double Timer() {
  using clock = std::chrono::steady_clock;
  // Fixed at the first call, so the first Timer() returns about 0.
  static const clock::time_point start = clock::now();
  return std::chrono::duration<double>(clock::now() - start).count();
}

void Delay(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int LocalUtcOffset(long long second) {
  const std::time_t t = static_cast<std::time_t>(second);
  std::tm local{};
  // tm_gmtoff is seconds east of UTC.
  return localtime_r(&t, &local) ? static_cast<int>(local.tm_gmtoff) : 0;
}
