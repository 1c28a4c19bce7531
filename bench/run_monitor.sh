#!/bin/sh
# Runs the benchmark of the `monitor` sub-command and prints its figures. Build first, in
# Release:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel -j2
# Usage: bench/run_monitor.sh [build-dir] [extra Google Benchmark flags]
# ORVEX_BENCH_SECONDS sets the length of the paced windows (default 10 s for each side,
# in three turns). Takes about 40 s.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
[ $# -gt 0 ] && shift
exec "$build/bench/orvex-monitor-bench" "$@"
