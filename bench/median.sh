#!/bin/sh
# The tool's processor time while the run loop runs at line speed, taken RUNS times (default
# 7) and given as the median: on a shared virtual machine single runs spread by several points.
# Each run is taken twice: as the scheduler places the processes, and with the tool and the
# virtual sensor held on one core (taskset), which leaves out the cost of moving the tool
# between cores on every wake-up.
# Usage: bench/median.sh [build-dir] [runs]     (about 45 s a run)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
runs=${2:-7}
figure() {  # prints the tool's share of a core in one paced run-loop measurement
  "$@" "$here/bench/run.sh" "$build" --benchmark_filter=RunLoop/PacedLine 2>&1 |
    sed -n 's/.*tool processor time: \([0-9.]*\) %.*/\1/p'
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
free=""; pinned=""
i=0
while [ "$i" -lt "$runs" ]; do
  free="$free $(figure env)"
  pinned="$pinned $(figure taskset -c 0)"
  i=$((i + 1))
done
echo "placed by the scheduler (% of one core):$free"
echo "  median: $(echo $free | tr ' ' '\n' | median)"
echo "held on one core (% of one core):$pinned"
echo "  median: $(echo $pinned | tr ' ' '\n' | median)"
