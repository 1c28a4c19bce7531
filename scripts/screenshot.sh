#!/usr/bin/env bash
# Starts the tool against the virtual sensor in a real X window (Xvfb), waits, and saves a
# screenshot of the screen: scripts/screenshot.sh [OUTPUT.png] [SECONDS] [tool arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/docs/main-window.png}
wait_s=${2:-4}
shift $(( $# > 2 ? 2 : $# )) || true
tool=${ORVEX_BUILD_DIR:-$here/build}/orvex-zevor
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--simulate)
xvfb-run -a -s "-screen 0 1100x760x24" bash -c "
  '$tool' ${args[*]} & pid=\$!
  sleep $wait_s
  import -window 'ORVEX-Zevor' '$out' 2>/dev/null || import -window root '$out'
  kill -INT \$pid; wait \$pid
"
echo "saved $out"
