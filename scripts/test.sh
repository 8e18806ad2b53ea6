#!/usr/bin/env bash
# Builds the project and runs the whole test suite twice: an optimized build
# in build/, then an AddressSanitizer + UndefinedBehaviorSanitizer build (with
# debug flags) in build-sanitize/.  Both treat compiler warnings as errors.
# Exits non-zero on the first failure.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 4)"

run_suite() {
  local dir="$root/$1"
  local log="$dir/ctest.log"
  echo "test: running the suite in $1"
  if ctest --test-dir "$dir" -j "$jobs" --output-on-failure >"$log" 2>&1; then
    grep -E 'tests passed' "$log"
  else
    grep -vE '^ *Start |Test +#[0-9]+: .* Passed' "$log" >&2
    echo "test: FAILED in $1 (full log: $log)" >&2
    exit 1
  fi
}

"$root/scripts/setup.sh" build -DSKYLOFT_WERROR=ON
run_suite build

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$root/scripts/setup.sh" build-sanitize -DSKYLOFT_SANITIZE=ON -DSKYLOFT_WERROR=ON
run_suite build-sanitize

# Clang's sanitizers check more (null-pointer arithmetic among others); then
# each fuzz target runs for a bounded time (FUZZ_SECONDS, default 60).
CC=clang CXX=clang++ "$root/scripts/setup.sh" build-clang-sanitize -DSKYLOFT_SANITIZE=ON
run_suite build-clang-sanitize
"$root/scripts/fuzz.sh"

echo "test: all passed"
