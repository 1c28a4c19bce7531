// Minutes of per-second rows around a chosen mean, written through the service's own store,
// for the tests of the control chart: a baseline the limits come from, and a shift away.
#pragma once
#include <chrono>
#include <string>
#include <thread>

#include "history/store.h"

namespace spctest {

// Ten seconds in each of `minutes` minutes from `start` (a minute's first second), four
// replies a second, the means wobbling by a few tenths around `mean` so each minute has a
// spread. False with the reason when the store does not take them.
inline bool WriteMinutes(const std::string& target, const std::string& sensor, int64_t start,
                         int minutes, double mean, std::string* error) {
  history::StoreOptions o;
  o.target = target;
  o.commitSeconds = 0.1;
  auto store = history::Store::open(o, error);
  if (!store) return false;
  long long before = 0;
  for (int m = 0; m < minutes; ++m)
    for (int s = 0; s < 10; ++s) {
      history::SecondRow r;
      r.second = start + m * 60 + s;
      r.count = 4;
      r.mean = mean + ((s * 7 + m * 3) % 5 - 2) * 0.1;
      r.min = static_cast<uint16_t>(r.mean - 1);
      r.max = static_cast<uint16_t>(r.mean + 2);
      r.sumSquares = r.count * (r.mean * r.mean + 0.25);
      r.inTolerance = 4;
      r.setPoint = static_cast<uint16_t>(mean);
      r.tolerance = 20;
      store->append(sensor, r);
      ++before;
    }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (store->counts().rows < before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (store->counts().rows < before) {
    *error = "the store took " + std::to_string(store->counts().rows) + " of " +
             std::to_string(before) + " rows";
    return false;
  }
  store->close();
  return true;
}

}  // namespace spctest
