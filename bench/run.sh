#!/bin/sh
# Runs the live-monitoring benchmarks and prints their figures. Build first, in Release:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel -j2
# Usage: bench/run.sh [build-dir] [extra Google Benchmark flags]
# ORVEX_BENCH_SECONDS sets the length of each measuring window (default 10; the paced video
# window is one and a half times as long). Takes about a minute and a half.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
[ $# -gt 0 ] && shift
exec env QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/orvex-bench" "$@"
