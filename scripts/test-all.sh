#!/usr/bin/env bash
# Runs every suite (C++ unit and integration, fuzz replay, Vitest, browser and desktop end to
# end), prints each suite's summary line and fails when any suite failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Keep caches, profiles and shader caches of test runs out of the user's home.
scratch=$(mktemp -d /tmp/tovra-test.XXXXXX)
export XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_STATE_HOME="$scratch/state" NO_AT_BRIDGE=1
mkdir -p "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"
trap 'rm -rf "$scratch"' EXIT

declare -a summary=()
failed=0

run_suite() {
  local name=$1; shift
  local log="$scratch/$name.log"
  echo "=== $name"
  "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local line
  line=$(grep -E '0 errors|tests passed|Tests +[0-9]+ (passed|failed)|Test Files|[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 2 | tr -s ' ' | paste -sd ';' -)
  summary+=("$name: ${line:-no summary} (exit $status)")
  ((status == 0)) || failed=1
}

run_suite "C++ unit and integration" ctest --test-dir build -LE 'desktop|fuzz' --output-on-failure -j2

fuzz_suite() {
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DTOVRA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build build-fuzz -j"$(nproc)" >/dev/null &&
    ctest --test-dir build-fuzz -L fuzz --output-on-failure -j2 --no-tests=ignore
}
run_suite "Fuzz replay" fuzz_suite

typecheck_suite() {
  npx vue-tsc -p tsconfig.node.json --noEmit && echo "Type check of tests, harness pages and configs: 0 errors"
}
run_suite "Type check" typecheck_suite

run_suite "Vitest" npx vitest run --passWithNoTests

run_suite "Browser end to end" npx vitest run --config vitest.e2e.config.ts --passWithNoTests

desktop_suite() {
  ctest --test-dir build -L desktop --output-on-failure --no-tests=ignore
}
run_suite "Desktop end to end" desktop_suite

echo
echo "=== Summary"
for line in "${summary[@]}"; do echo "$line"; done
exit $failed
