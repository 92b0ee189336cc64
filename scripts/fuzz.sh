#!/usr/bin/env bash
# Builds every fuzz target (clang's libFuzzer, with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one in turn.
#   scripts/fuzz.sh [seconds-per-target]   run each target that long (default 60)
#   scripts/fuzz.sh --runs N               run each target on N inputs, at most a
#                                          minute each (CI: the shader compiler
#                                          makes one target far slower)
# Each target starts from its seeds (written by the target itself), its kept
# regression inputs (fuzz/regressions/<target>) and the corpus grown by
# earlier runs (build-fuzz/corpus/<target>). A crash leaves its input in
# build-fuzz/crashes/<target>/ and fails the script: fix the fault, then keep
# the input in fuzz/regressions/<target>/ so the ordinary suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time="${1:-60}")
# A fixed seed makes a short run repeatable: the same tree gives the same verdict.
if [ "${1:-}" = "--runs" ]; then limit=(-runs="${2:?--runs needs a count}" -max_total_time=60 -seed=1); fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_FUZZ=ON
cmake --build build-fuzz -j "${CI_JOBS:-$(nproc)}" --target fuzz_all

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for program in build-fuzz/fuzz/fuzz_*; do
  [ -x "$program" ] || continue
  name="${program##*/fuzz_}"
  seeds="build-fuzz/seeds/$name" corpus="build-fuzz/corpus/$name" crashes="build-fuzz/crashes/$name"
  rm -rf "$seeds"
  mkdir -p "$corpus" "$crashes"
  TARNWICK_FUZZ_SEEDS="$seeds" "$program" >/dev/null
  echo "== fuzz $name"
  inputs=("$corpus" "$seeds")
  if [ -d "fuzz/regressions/$name" ]; then inputs+=("fuzz/regressions/$name"); fi
  rc=0
  "$program" "${limit[@]}" -timeout=30 -print_final_stats=1 -artifact_prefix="$crashes/" \
    "${inputs[@]}" >"build-fuzz/$name.log" 2>&1 || rc=$?
  grep -E "^stat::number_of_executed_units|^Done [0-9]+ runs|ERROR|SUMMARY|fuzz: check" \
    "build-fuzz/$name.log" || true
  if [ $rc -ne 0 ]; then
    failed+=("$name")
    tail -n 60 "build-fuzz/$name.log"
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in build-fuzz/crashes/, logs in build-fuzz/<target>.log)"
  exit 1
fi
echo "fuzz: every target ran clean"
