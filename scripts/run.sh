#!/usr/bin/env bash
# Installs what is missing, builds the program and the virtual sensor only (Release, in
# build-release/, no tests, no benchmarks) and starts the window on the virtual sensor.
#   scripts/run.sh [OPTIONS...]     options go to orvex-zevor (after --simulate)
#   BUILD_TYPE=Debug scripts/run.sh a Debug build in build-debug/ instead
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"

type=${BUILD_TYPE:-Release}
build="$here/build-$(printf '%s' "$type" | tr '[:upper:]' '[:lower:]')"
mkdir -p "$build"
log="$build/run-build.log"
stamp="$build/run-build.stamp"
# Each target once (make names a target again when the second one needs it), Qt's code
# generation steps left out.
count_targets() { sed -n 's/.*Built target //p' "$log" | grep -v '_autogen$' | sort -u | wc -l; }

# Nothing in the source tree newer than the last good build: no need to ask make, whose
# check of every target alone takes seconds on a busy machine.
if [ -f "$stamp" ] && [ -f "$log" ] && [ -x "$build/orvex-zevor" ] &&
   [ -z "$(find "$here" \( -path "$here/build*" -o -path "$here/.git" \) -prune -o \
             -type f -newer "$stamp" -print -quit)" ]; then
  echo "run.sh: nothing changed since the last build, $(count_targets) targets up to date (in ${build#"$here"/}/)"
  exec "$build/orvex-zevor" --simulate "$@"
fi

echo "run.sh: building orvex-zevor and the virtual sensor ($type, in ${build#"$here"/}/)..."
# make's progress goes to the log; it is shown only when the build fails. Configuring is done
# once: later builds configure again by themselves when a CMakeLists.txt changed.
rm -f "$stamp"
if ! { { [ -f "$build/CMakeCache.txt" ] ||
           cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="$type" \
                 -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCH=OFF; } &&
         cmake --build "$build" -j"$(nproc)" --target orvex-zevor orvex-sensor-sim
       } > "$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (output above, also in $log)" >&2
  exit 1
fi
touch "$stamp"
targets=$(count_targets)
compiled=$(grep -c 'Building CXX object' "$log" || true)
if [ "$compiled" = 0 ]; then
  echo "run.sh: nothing to compile, $targets targets up to date (the program, the virtual sensor and their libraries)"
else
  echo "run.sh: $targets targets built (the program, the virtual sensor and their libraries), $compiled files compiled"
fi
exec "$build/orvex-zevor" --simulate "$@"
