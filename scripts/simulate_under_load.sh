#!/usr/bin/env bash
# Starts the window against the built-in virtual sensor STARTS times in a row (default 10)
# while a load keeps the machine's cores busy, and checks that every start identifies the
# sensor: its traffic log holds the hardware and firmware replies, neither late nor missing.
#   scripts/simulate_under_load.sh [STARTS] [spin|build]
# spin (default): one busy loop per core. build: a -j2 build of the tool from scratch in a
# folder of its own, without ccache. Either load ends with the script, and after 15 minutes
# at the latest. The tool is build/orvex-zevor (ORVEX_BIN to use another); each start runs
# on the offscreen platform unless QT_QPA_PLATFORM says otherwise, with settings of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${ORVEX_BIN:-$here/build/orvex-zevor}
starts=${1:-10}
load=${2:-spin}
[ -x "$bin" ] || { echo "simulate_under_load.sh: $bin is not built" >&2; exit 2; }

work=$(mktemp -d /tmp/orvex-load.XXXXXX)
loaders=()
cleanup() {
  for p in "${loaders[@]}"; do kill -- "-$p" 2> /dev/null || kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

case "$load" in
  spin)
    for _ in $(seq "$(nproc)"); do
      setsid bash -c 'end=$((SECONDS + 900)); while [ $SECONDS -lt $end ]; do :; done' &
      loaders+=($!)
    done ;;
  build)
    setsid bash -c "CCACHE_DISABLE=1 cmake -S '$here' -B '$work/build' -DCMAKE_BUILD_TYPE=Debug \
        -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCH=OFF > /dev/null &&
      CCACHE_DISABLE=1 timeout 900 cmake --build '$work/build' -j2 > /dev/null 2>&1" &
    loaders+=($!)
    sleep 5 ;;  # the compilers are running
  *) echo "simulate_under_load.sh: load is spin or build, not '$load'" >&2; exit 2 ;;
esac

export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
failed=0
for i in $(seq "$starts"); do
  log="$work/trace$i.log"
  "$bin" --simulate --trace "$log" > "$work/out$i.txt" 2>&1 &
  tool=$!
  # The start-up conversation has ended once the firmware text came or something timed out.
  for _ in $(seq 600); do
    grep -qE "RX  Firmware|\[timeout\]" "$log" 2> /dev/null && break
    kill -0 "$tool" 2> /dev/null || break
    sleep 0.05
  done
  kill -TERM "$tool" 2> /dev/null || true
  wait "$tool" || true
  hardware=$(grep -E "^ *[0-9.]+  RX  Hardware" "$log" | grep -v "\[" | head -1 || true)
  firmware=$(grep -E "^ *[0-9.]+  RX  Firmware" "$log" | grep -v "\[" | head -1 || true)
  if [ -n "$hardware" ] && [ -n "$firmware" ]; then
    echo "start $i: identified, firmware text at $(echo "$firmware" | awk '{print $1}') s"
  else
    echo "start $i: NOT identified"
    grep -E "\[|Hardware|Firmware|LineCheck" "$log" | cut -c1-60 | head -8 | sed 's/^/    /'
    failed=$((failed + 1))
  fi
done
echo "$((starts - failed)) of $starts starts identified the sensor under load ($load)"
[ "$failed" -eq 0 ]
