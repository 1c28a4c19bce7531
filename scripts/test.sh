#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on Qt's offscreen platform.
#   scripts/test.sh              Debug build in build/, every test, then (with clang) each
#                                fuzzer for a short smoke run (FUZZ_SECONDS, default 10;
#                                0 leaves them out)
#   scripts/test.sh --sanitize   every test built with AddressSanitizer (leak check on) and
#                                UndefinedBehaviorSanitizer, in build-asan/
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done

# Every test case is its own ctest entry. Most of them wait on the line (a paced sensor,
# reply timeouts, the tool's settling delays) rather than compute, so several run beside
# each other even on two cores.
jobs=${TEST_JOBS:-$(( $(nproc) * 4 ))}

if [ "$sanitize" = 1 ]; then
  "$here/scripts/setup.sh"
  build="$here/build-asan"
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DORVEX_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" > /dev/null
  cmake --build "$build" -j"$(nproc)"
  cd "$build"
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # Sanitized programs are slower and larger: fewer at a time.
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"${TEST_JOBS:-$(( $(nproc) * 2 ))}"
  exit 0
fi

"$here/scripts/build.sh"
cd "$here/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs"

fuzz_seconds=${FUZZ_SECONDS:-10}
if [ "$fuzz_seconds" != 0 ]; then
  if command -v clang++ > /dev/null; then
    "$here/scripts/fuzz.sh" "$fuzz_seconds"
  else
    echo "test.sh: no clang, fuzzers left out"
  fi
fi
