#!/bin/sh
# Eight virtual sensors, each polled by its own orvex-zevord with a Modbus client reading it:
# RUNS runs (default 5) of bench/service_bench.cpp, each figure as the median with the
# spread.
# Build first, in Release:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel -j2
# Usage: bench/service_median.sh [build-dir] [runs]   (ORVEX_BENCH_SECONDS: window, default 60)
# Held on one core, as docs/service.md reports it: taskset -c 0 bench/service_median.sh build-rel 3
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
ORVEX_MEDIAN_PROGRAM=orvex-service-bench exec "$here/bench/mqtt_median.sh" "$@"
