#!/bin/sh
# The tool's processor time while the run loop runs at line speed, taken RUNS times (default
# 7) and given as the median: on a shared virtual machine single runs spread by several points.
# Each run is taken twice: as the scheduler places the processes, and with the tool and the
# virtual sensor held on one core (taskset), which leaves out the cost of moving the tool
# between cores on every wake-up. The bare client's processor time in the same run (blocking
# reads, no user interface) shows what the machine charges for the line alone.
# Usage: bench/median.sh [build-dir] [runs]     (about 50 s a run)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
runs=${2:-7}
figures() {  # "tool bare": shares of a core in one paced run-loop measurement
  "$@" "$here/bench/run.sh" "$build" --benchmark_filter=RunLoop/PacedLine 2>&1 |
    sed -n -e 's/.*bare client processor time: \([0-9.]*\) %.*/bare \1/p' \
           -e 's/.*tool processor time: \([0-9.]*\) %.*/tool \1/p' |
    awk '{v[$1]=$2} END {print v["tool"], v["bare"]}'
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
report() {  # title, "tool bare" pairs one a line
  echo "$1 (% of one core: tool / bare client)"
  echo "$2" | awk '{printf "  %s / %s\n", $1, $2}'
  echo "  median: $(echo "$2" | cut -d' ' -f1 | median) / $(echo "$2" | cut -d' ' -f2 | median)"
}
free=""; pinned=""
i=0
while [ "$i" -lt "$runs" ]; do
  free="$free$(figures env)
"
  pinned="$pinned$(figures taskset -c 0)
"
  i=$((i + 1))
done
report "placed by the scheduler" "$(echo "$free" | sed '/^$/d')"
report "held on one core" "$(echo "$pinned" | sed '/^$/d')"
