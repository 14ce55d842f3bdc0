#!/usr/bin/env bash
# Fuzzes the YAML parser for SECONDS (default 600) with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in its own clang build folder (build-fuzz). Fails on a crash,
# a hang (an input taking over 10 s), a leak or a round-trip mismatch.
set -euo pipefail
seconds="${1:-600}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$san -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$san" \
  -DKORVENA_TESTS=OFF -DKORVENA_BENCH=ON -DKORVENA_FUZZ=ON >/dev/null
nice cmake --build "$build" --target fuzz_yaml -j"$(nproc)"

corpus="$build/fuzz_yaml_corpus"
mkdir -p "$corpus"
# Seeds: the shapes the settings files have.
printf 'a: 1\nb:\n  c: [x, "y\\n", {z: 1}]  # note\n' >"$corpus/seed1"
printf '# head\n---\n- name: x\n  value: '"'"'it'"'"''"'"'s'"'"'\n-\n  - []\n...\n' >"$corpus/seed2"
printf 'Menu:\n  miFile:\n    Allowed: 3\nBehaviour:\n  cashdesk:\n    strict_close_check: yes\n' >"$corpus/seed3"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
./bench/fuzz_yaml -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -print_final_stats=1 "$corpus"
