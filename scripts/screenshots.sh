#!/usr/bin/env bash
# Saves every screenshot in docs/ from a real X window (Xvfb): the main window at start-up,
# the Para1, Para2 and Calib pages after a Get, run mode, video mode, the video view during
# auto-power, the Calib page after a fit, the statistics during a run, the traffic view and the
# compare window. Each comes from a disabled test that drives the tool against the virtual
# sensor and grabs the window it shows.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${ORVEX_BUILD_DIR:-$here/build}}
shoot() {  # program, test filter
  xvfb-run -a -s "-screen 0 1920x1200x24" env QT_QPA_PLATFORM=xcb \
    "$build/tests/$1" --gtest_also_run_disabled_tests --gtest_filter="$2" > /dev/null
}
shoot transfer_test '*DISABLED_SaveScreenshotsOfThePagesAfterAGet*'
shoot screens_monitor_test '*DISABLED_RunModeScreenshot*'
shoot screens_video_test '*DISABLED_VideoMode*'
shoot screens_tracking_test '*DISABLED_*'
shoot screens_tools_test '*DISABLED_*'
ORVEX_BUILD_DIR=$build "$here/scripts/screenshot.sh" "$here/docs/main-window.png" 4 > /dev/null
ls -1 "$here"/docs/*.png
