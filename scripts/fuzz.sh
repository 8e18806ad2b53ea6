#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with Clang (ASan + UBSan) in
# build-fuzz/ and runs each for a bounded time, starting from its seed inputs
# in fuzz/corpus/.  Exits non-zero when a target finds an input that breaks
# it; the input is kept in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60, all targets)
#
# FUZZ_SECONDS also sets the time per target.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-${FUZZ_SECONDS:-60}}"
[[ $# -gt 0 ]] && shift
build="$root/build-fuzz"

CC=clang CXX=clang++ "$root/scripts/setup.sh" build-fuzz \
  -DSKYLOFT_SANITIZE=ON -DSKYLOFT_FUZZ=ON -DSKYLOFT_BUILD_TESTS=OFF

mapfile -t targets < <(if [[ $# -gt 0 ]]; then printf '%s\n' "$@"; else cat "$build/fuzz_targets.txt"; fi)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$build/artifacts"
failed=()
for target in "${targets[@]}"; do
  [[ -n "$target" ]] || continue
  # The seeds stay as they are; what a run finds goes to its own corpus.
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/fuzz_$target.log"
  echo "fuzz: $target for ${seconds}s"
  if "$build/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
       -artifact_prefix="$build/artifacts/$target-" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    echo "fuzz: $target passed: ${runs:-?} runs, corpus of $(find "$corpus" -type f | wc -l) inputs"
  else
    grep -E 'ERROR|property failed|SUMMARY|runtime error|Test unit written' "$log" >&2 || tail -n 40 "$log" >&2
    echo "fuzz: $target FAILED (full log: $log)" >&2
    failed+=("$target")
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all targets passed"
