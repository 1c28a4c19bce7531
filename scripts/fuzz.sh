#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang into build-fuzz/ and runs each for SECONDS
# (default 60) on its seed corpus in fuzz/corpus/<harness>/. New inputs the fuzzer finds go
# to build-fuzz/corpus/<harness>/, not into the tree; a failing input is saved as
# build-fuzz/crash-<harness>-* and ends the script with an error.
#   scripts/fuzz.sh [SECONDS]
# Extra libFuzzer options can be given in FUZZ_ARGS (e.g. FUZZ_ARGS=-runs=10000000).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$here/build-fuzz"
harnesses=(reply_frame_fuzz identification_fuzz data_block_fuzz para_file_fuzz data_block_reader_fuzz
           command_line_fuzz broker_url_fuzz ini_text_fuzz http_head_fuzz)

command -v clang++ > /dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEX_BUILD_FUZZERS=ON -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" --target fuzzers -j"$(nproc)" > /dev/null

status=0
for h in "${harnesses[@]}"; do
  work="$build/corpus/$h"
  mkdir -p "$work"
  log="$build/$h.log"
  echo "== $h: ${seconds} s"
  # -max_total_time bounds the run; FUZZ_ARGS may bound it by a number of inputs instead.
  if (cd "$build" && "$build/fuzz/$h" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/crash-$h-" ${FUZZ_ARGS:-} "$work" "$here/fuzz/corpus/$h" \
        > "$log" 2>&1); then
    grep -E "^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|^Done" "$log" || true
  else
    grep -E "property failed|^==[0-9]+==ERROR|^SUMMARY|artifact_prefix|Test unit written" "$log" || tail -20 "$log"
    echo "fuzz.sh: $h failed; the input is in $build/crash-$h-*, the log in $log" >&2
    status=1
  fi
done
exit $status
