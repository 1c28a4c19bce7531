#!/bin/sh
# The service with its SQLite history and four live pages against the service with neither and
# the bare client, one virtual sensor: RUNS runs (default 3, five windows each) of bench/history_live_bench.py,
# each figure as the median with the spread.
# Build first, in Release:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-rel -j2 --target orvex-zevord orvex-sensor-sim orvex-bare-rate
# Usage: bench/history_live_median.sh [build-dir] [runs]   (ORVEX_BENCH_SECONDS: window, default 60)
# Held on one core, as docs/performance.md reports it:
#   taskset -c 0 bench/history_live_median.sh build-rel 3
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
runs=${2:-3}
all=""
i=0
while [ "$i" -lt "$runs" ]; do
  out=$(/usr/bin/python3 "$here/bench/history_live_bench.py" --build "$build" \
        --seconds "${ORVEX_BENCH_SECONDS:-60}")
  echo "$out" | grep -v '^figure '
  all="$all$(echo "$out" | sed -n 's/^figure //p')
"
  i=$((i + 1))
done
echo "medians of $runs runs (min .. max):"
echo "$all" | sed '/^$/d' | sort -k1,1 -k2,2g | awk '
  $1 != key { if (key != "") out(); key = $1; n = 0 }
  { v[++n] = $2 }
  END { if (key != "") out() }
  function out() { printf "  %-36s %12.4f   (%.4f .. %.4f, %d runs)\n", key, v[int((n + 1) / 2)], v[1], v[n], n }'
