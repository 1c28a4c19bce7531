// How many history rows a second the writer sustains: on a SQLite file, on a PostgreSQL 15
// server of its own (initdb into a temporary folder, loopback only), and eight writers (eight
// sensors) into one PostgreSQL. A service writes one row a second per sensor; the figures say
// how far a store may fall behind (an outage, a slow disk) and still catch up.
//   build/bench/orvex-history-bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "history/store.h"
#include "tests/support/postgres_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRows = 20000;  // per writer and run: about 5.5 hours of one sensor

history::SecondRow row(int64_t second) {
  history::SecondRow r;
  r.second = second;
  r.count = 26;
  r.min = 600;
  r.max = 717;
  r.mean = 680.5;
  r.sumSquares = 1.2e7;
  r.inTolerance = 20;
  r.setPoint = 650;
  r.tolerance = 50;
  return r;
}

// Appends kRows rows to each of `writers` stores on `target` at once and waits until all are
// committed; the time is the writers' (real time, the writers run on threads of their own).
void writeRows(benchmark::State& state, const std::string& target, int writers) {
  int64_t base = 1'800'000'000;
  for (auto _ : state) {
    std::vector<std::unique_ptr<history::Store>> stores;
    for (int w = 0; w < writers; ++w) {
      history::StoreOptions o;
      o.target = target;
      o.commitSeconds = 0.05;
      o.bound = kRows * 2;
      o.log = [](int, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
      std::string error;
      stores.push_back(history::Store::open(o, &error));
      if (!stores.back()) {
        state.SkipWithError(error.c_str());
        return;
      }
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i)
      for (int w = 0; w < writers; ++w) stores[w]->append("sensor" + std::to_string(w), row(base + i));
    for (auto& s : stores) s->commitNow();
    for (auto& s : stores)
      while (s->counts().rows < kRows) {
        if (s->counts().failures > 0) {
          state.SkipWithError("a commit failed");
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    base += kRows;
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(kRows) * writers * state.iterations(),
                         benchmark::Counter::kIsRate);
}

void BM_SqliteWriter(benchmark::State& state) {
  TempDir dir;
  writeRows(state, dir.file("history.sqlite"), 1);
}

PostgresServer* g_pg = nullptr;  // one server for the PostgreSQL runs

bool postgres(benchmark::State& state) {
  if (g_pg) return true;
  if (!PostgresServer::available()) {
    state.SkipWithError("PostgreSQL 15 is not installed");
    return false;
  }
  static PostgresServer server;
  std::string error;
  if (!server.start(&error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  ::setenv("PGPASSFILE", server.pgpass().c_str(), 1);
  g_pg = &server;
  return true;
}

void BM_PostgresWriter(benchmark::State& state) {
  if (postgres(state)) writeRows(state, g_pg->target(), 1);
}

void BM_EightPostgresWriters(benchmark::State& state) {
  if (postgres(state)) writeRows(state, g_pg->target(), 8);
}

BENCHMARK(BM_SqliteWriter)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostgresWriter)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightPostgresWriters)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
