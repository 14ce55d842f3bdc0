#!/bin/sh
# Fiscal documents through the queue under injected faults: bench/fiscal_soak.sh N runs the
# fault-injection test with N documents (10000 for a soak) and prints its summary line.
# Uses the build in ./build (scripts/test builds it); the database server must be running.
set -eu
n=${1:-10000}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVENA_BUILD_DIR:-$root/build}
[ -x "$build/tests/test_fiscal_faults" ] || cmake --build "$build" --target test_fiscal_faults
"$root/scripts/db" start >/dev/null
export QT_QPA_PLATFORM=offscreen KORVENA_SOURCE_DIR="$root" KORVENA_BINARY_DIR="$build"
FISCAL_FAULT_DOCS=$n "$build/tests/test_fiscal_faults" --gtest_filter='FiscalFaults.*' >"${TMPDIR:-/tmp}/fiscal_soak.$$.log" 2>&1 || status=$?
tail -n 1 "${TMPDIR:-/tmp}/fiscal_soak.$$.log"
rm -f "${TMPDIR:-/tmp}/fiscal_soak.$$.log"
exit "${status:-0}"
