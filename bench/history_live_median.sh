#!/bin/sh
# The service with its SQLite history and four live pages against the service with neither and
# the bare client, one virtual sensor: RUNS runs (default 3, five windows each) of bench/history_live_bench.py,
# each figure as the median with the spread.
# Build first, in Release:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-rel -j2 --target orvex-zevord orvex-sensor-sim orvex-bare-rate
# Usage: bench/history_live_median.sh [build-dir] [runs]   (ORVEX_BENCH_SECONDS: window, default 60;
# ORVEX_BENCH_PAGES: live pages open, default 4)
# Held on one core, as docs/performance.md reports it:
#   taskset -c 0 bench/history_live_median.sh build-rel 3
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
export ORVEX_MEDIAN_COMMAND="/usr/bin/python3 '$here/bench/history_live_bench.py' --build '$build' \
--seconds ${ORVEX_BENCH_SECONDS:-60} --pages ${ORVEX_BENCH_PAGES:-4}"
exec "$here/bench/mqtt_median.sh" "$build" "${2:-3}"
