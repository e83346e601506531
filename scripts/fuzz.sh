#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers on) and runs each for a bounded time from its seed corpus in
# fuzz/corpus/<target>. A crasher is copied to fuzz/regressions/<target>/,
# where the test faults_fuzz_replay replays it in every build, and the script
# fails. FUZZ_SECONDS sets the time per target (60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build="${FUZZ_BUILD_DIR:-build/fuzz}"
targets=(stored_text typed_input load_row)

cmake -S . -B "$build" -DPC_FUZZ=ON -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$build" --target fuzz_all -j"$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
summary=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"          # what the run finds stays in the build folder
  artifacts="$build/artifacts/$t"
  mkdir -p "$work" "$artifacts" "fuzz/regressions/$t"
  log="$build/fuzz_$t.log"
  echo "== fuzzing $t for ${seconds}s"
  status=0
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  summary+=("$t: ${runs:-?} executions")
  if [ "$status" -ne 0 ]; then
    failed+=("$t")
    tail -n 40 "$log"
    for crash in "$artifacts"/*; do
      [ -f "$crash" ] || continue
      cp "$crash" "fuzz/regressions/$t/"
      echo "kept $(basename "$crash") in fuzz/regressions/$t/"
    done
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found failures in: ${failed[*]}" >&2
  exit 1
fi
