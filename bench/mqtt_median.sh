#!/bin/sh
# Four virtual sensors, each polled by its own `orvex-zevor monitor --mqtt` process, one local
# broker: RUNS runs (default 5) of bench/mqtt_bench.cpp, each figure as the median with the
# spread. Needs /usr/sbin/mosquitto (not a running service: the benchmark starts its own on
# 127.0.0.1). Build first, in Release:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel -j2
# Usage: bench/mqtt_median.sh [build-dir] [runs]   (ORVEX_BENCH_SECONDS: window, default 10)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
runs=${2:-5}
all=""
i=0
while [ "$i" -lt "$runs" ]; do
  # bench/service_median.sh and bench/history_live_median.sh run their benchmarks through the
  # same loop: a program in the build's bench/ folder, or a whole command.
  if [ -n "${ORVEX_MEDIAN_COMMAND:-}" ]; then
    out=$(sh -c "$ORVEX_MEDIAN_COMMAND")
  else
    out=$("$build/bench/${ORVEX_MEDIAN_PROGRAM:-orvex-mqtt-bench}")
  fi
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
  function out() { printf "  %-44s %10.3f   (%.3f .. %.3f, %d runs)\n", key, v[int((n + 1) / 2)], v[1], v[n], n }'
