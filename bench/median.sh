#!/bin/sh
# Every figure of the live benchmarks taken RUNS times (default 5) and given as the median with
# the spread: on a shared virtual machine single runs spread by several points. Each run is
# taken twice: as the scheduler places the processes, and with the tool, the bare client and
# the virtual sensor held on one core (taskset -c 0), which leaves out the cost of moving them
# between cores on every wake-up. The platform is QT_QPA_PLATFORM (default offscreen); for real
# painting run it under Xvfb:  xvfb-run -a env QT_QPA_PLATFORM=xcb bench/median.sh
# Usage: bench/median.sh [build-dir] [runs]   (about 70 s a run at the default window length;
# ORVEX_BENCH_SECONDS=5 halves it; ORVEX_BENCH_FILTER=StripDraw takes the strip chart's drawing
# alone, an hour's history next to 100 samples, in a few seconds a run)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
runs=${2:-5}
filter=${ORVEX_BENCH_FILTER:-'IdleWait|DrawPerReply|StripDraw|PacedLine|InstantSensor'}
one() {  # the "figure" lines of one run
  "$@" "$here/bench/run.sh" "$build" --benchmark_filter="$filter" 2>&1 | sed -n 's/^figure //p'
}
summary() {  # median and spread of every figure, one a line
  sort -k1,1 -k2,2g | awk '
    $1 != key { if (key != "") out(); key = $1; n = 0 }
    { v[++n] = $2 }
    END { if (key != "") out() }
    function out() { printf "  %-32s %10.3f   (%.3f .. %.3f, %d runs)\n", key, v[int((n + 1) / 2)], v[1], v[n], n }'
}
free=""; pinned=""
i=0
while [ "$i" -lt "$runs" ]; do
  free="$free$(one env)
"
  pinned="$pinned$(one taskset -c 0)
"
  i=$((i + 1))
done
echo "platform: ${QT_QPA_PLATFORM:-offscreen}"
echo "placed by the scheduler (median, min .. max):"
echo "$free" | sed '/^$/d' | summary
echo "held on one core (median, min .. max):"
echo "$pinned" | sed '/^$/d' | summary
