#!/bin/sh
# The service's resident memory over a long run: one orvex-zevord polling one virtual sensor
# (its own process, on a pseudo-terminal), serving Modbus TCP on 127.0.0.1. Every
# ORVEX_RSS_INTERVAL seconds (default 5) a Modbus client (mbpoll, a new connection each time)
# reads the service's reply count (input registers 12-13), then the service's VmRSS is read from
# /proc. The figure after start-up is the first sample taken with the service polling, its first
# Modbus client served; the growth is the last sample and the largest against it.
#
#   bench/service_rss.sh [build-dir] paced MINUTES     the sensor paced as a 19200-baud line
#   bench/service_rss.sh [build-dir] instant REPLIES   the sensor answers at once and the service
#                                                      is not held to the line's pace
#                                                      (ORVEX_LINE_UNPACED=1), until REPLIES
# ORVEX_RSS_SERVICE_ARGS: more options for the service (--mqtt mqtt://127.0.0.1:PORT/plant, ...).
# Two hours at the line's pace (72 bytes of 10 bits a cycle: 26.7 replies a second) are 192000
# replies. Build first, in Release:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-rel -j2 --target orvex-zevord orvex-sensor-sim
# Held on one core:
#   taskset -c 0 bench/service_rss.sh build-rel paced 30
#   taskset -c 0 bench/service_rss.sh build-rel instant 192000
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
case "$1" in
  paced|instant) build=$here/build-rel ;;
  *) build=${1:-$here/build-rel}; shift ;;
esac
mode=$1
amount=$2
interval=${ORVEX_RSS_INTERVAL:-5}
case "$mode" in
  paced|instant) ;;
  *) echo "usage: $0 [build-dir] paced MINUTES | instant REPLIES" >&2; exit 2 ;;
esac
[ -n "$amount" ] || { echo "$0: how many minutes or replies?" >&2; exit 2; }
command -v mbpoll >/dev/null || { echo "$0: needs mbpoll" >&2; exit 2; }

work=$(mktemp -d)
sim_pid=""
service_pid=""
finish() {
  [ -n "$service_pid" ] && kill -TERM "$service_pid" 2>/dev/null && wait "$service_pid" || true
  [ -n "$sim_pid" ] && kill -TERM "$sim_pid" 2>/dev/null && wait "$sim_pid" || true
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM

# The virtual sensor prints its pseudo-terminal's path first.
if [ "$mode" = instant ]; then
  "$build/sim/orvex-sensor-sim" --instant >"$work/sim.out" 2>&1 &
else
  "$build/sim/orvex-sensor-sim" >"$work/sim.out" 2>&1 &
fi
sim_pid=$!
tries=0
until grep -q '/dev/pts/' "$work/sim.out" 2>/dev/null; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || { echo "$0: the virtual sensor did not start" >&2; exit 1; }
  sleep 0.1
done
pty=$(grep -o '/dev/pts/[0-9]*' "$work/sim.out" | head -1)

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
if [ "$mode" = instant ]; then
  # shellcheck disable=SC2086 # the options split as the shell splits them
  ORVEX_LINE_UNPACED=1 "$build/serve/orvex-zevord" --port "$pty" --modbus "127.0.0.1:$port" \
    $ORVEX_RSS_SERVICE_ARGS >"$work/service.log" 2>&1 &
else
  # shellcheck disable=SC2086
  "$build/serve/orvex-zevord" --port "$pty" --modbus "127.0.0.1:$port" $ORVEX_RSS_SERVICE_ARGS \
    >"$work/service.log" 2>&1 &
fi
service_pid=$!

# Replies taken so far (empty while the service does not answer).
replies() {
  mbpoll -m tcp -p "$port" -a 1 -t 3 -r 13 -c 2 -1 -o 2 127.0.0.1 2>/dev/null |
    awk -F'\t' '/^\[13\]/ { hi = $2 } /^\[14\]/ { lo = $2; ok = 1 } END { if (ok) print hi * 65536 + lo }'
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$service_pid/status"; }
# Seconds since the service started; true when a >= b.
now() { awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

start=$(date +%s.%N)
first_kb=""
first_n=0
first_t=0
largest_kb=0
echo "seconds  replies  VmRSS(kB)"
while :; do
  kill -0 "$service_pid" 2>/dev/null || { echo "$0: the service ended" >&2; cat "$work/service.log" >&2; exit 1; }
  n=$(replies)
  kb=$(rss_kb)
  t=$(now)
  if [ -n "$n" ] && [ "$n" -gt 0 ]; then
    printf '%7.0f  %7d  %9d\n' "$t" "$n" "$kb"
    if [ -z "$first_kb" ]; then
      first_kb=$kb first_n=$n first_t=$t
    fi
    [ "$kb" -gt "$largest_kb" ] && largest_kb=$kb
    if [ "$mode" = instant ]; then
      [ "$n" -ge "$amount" ] && break
    else
      at_least "$t" "$((amount * 60))" && break
    fi
    sleep "$interval"
  elif at_least "$t" 30; then
    echo "$0: the service did not poll within 30 s" >&2
    cat "$work/service.log" >&2
    exit 1
  else
    sleep 0.2  # until the service polls and serves Modbus
  fi
done
echo "mode $mode: $n replies in $(printf '%.0f' "$t") s ($(awk -v n="$((n - first_n))" -v t="$t" -v f="$first_t" 'BEGIN { printf "%.1f", n / (t - f) }') a second)"
echo "VmRSS after start-up: $first_kb kB (at $first_n replies)"
echo "VmRSS at the end:     $kb kB, growth $((kb - first_kb)) kB"
echo "VmRSS largest:        $largest_kb kB, growth $((largest_kb - first_kb)) kB"
echo "growth per reply:     $(awk -v g="$((kb - first_kb))" -v n="$((n - first_n))" 'BEGIN { printf "%.3f", g * 1024 / n }') bytes"
