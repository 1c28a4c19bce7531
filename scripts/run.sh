#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool against the built-in virtual sensor.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"
exec "$here/build/orvex-zevor" --simulate "$@"
