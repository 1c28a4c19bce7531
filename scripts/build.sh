#!/usr/bin/env bash
# Installs what is missing and builds into build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Debug} > /dev/null
cmake --build "$here/build" -j"$(nproc)"
