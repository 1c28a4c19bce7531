#!/usr/bin/env bash
# Saves docs/para1.png, docs/para2.png and docs/calib.png: the Para1, Para2 and Calib pages
# after a Get from the virtual sensor's RAM, grabbed from the main window under Xvfb.
# Usage: scripts/screens_params.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${ORVEX_BUILD_DIR:-$here/build}}
xvfb-run -a -s "-screen 0 1100x760x24" env QT_QPA_PLATFORM=xcb \
  "$build/tests/transfer_test" --gtest_also_run_disabled_tests \
  --gtest_filter='*DISABLED_SaveScreenshotsOfThePagesAfterAGet*'
echo "saved $here/docs/para1.png $here/docs/para2.png $here/docs/calib.png"
