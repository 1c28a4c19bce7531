#!/usr/bin/env bash
# Saves every screenshot in docs/ from a real X window (Xvfb): the main window at start-up,
# the Para1, Para2 and Calib pages after a Get, run mode, video mode, the video view during
# auto-power, the Calib page after a fit, the statistics during a run, the traffic view and the
# compare window; the window small, large, at scale 2, under a dark palette, with the port gone
# on a 1366x768 screen, and its port list open; the strip chart's PDF page. Each comes from a disabled test that drives the tool against the virtual sensor
# and grabs the window it shows.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${ORVEX_BUILD_DIR:-$here/build}}
shoot() {  # program, test filter[, screen size[, environment...]]
  local program=$1 filter=$2 screen=${3:-1100x760}
  shift $(( $# > 3 ? 3 : $# ))
  xvfb-run -a -s "-screen 0 ${screen}x24" env QT_QPA_PLATFORM=xcb "$@" \
    "$build/tests/$program" --gtest_also_run_disabled_tests --gtest_filter="$filter" > /dev/null
}
shoot transfer_test '*DISABLED_SaveScreenshotsOfThePagesAfterAGet*'
shoot screens_monitor_test '*DISABLED_RunModeScreenshot*'
shoot screens_video_test '*DISABLED_VideoMode*'
shoot screens_tracking_test '*DISABLED_*'
shoot screens_tools_test '*DISABLED_*' 1920x1200
# The window: least and large size, the port list, a dark palette, and scale 2 on 1600x1000.
shoot screens_window_test '*DISABLED_*:-*ScaleTwo*:*DarkPalette*:*PortLost*' 1920x1200
shoot screens_window_test '*DISABLED_DarkPalette*' 1920x1200
shoot screens_window_test '*DISABLED_ScaleTwo*' 1600x1000 QT_SCALE_FACTOR=2
# The port gone while polling, on a laptop's 1366x768 screen, the message history open.
shoot screens_window_test '*DISABLED_PortLost*' 1366x768
# The strip chart saved as PDF, its A4 page drawn by poppler.
shoot record_export_test '*DISABLED_PdfPageAsPicture*'
ORVEX_BUILD_DIR=$build "$here/scripts/screenshot.sh" "$here/docs/main-window.png" 4 > /dev/null
ls -1 "$here"/docs/*.png
