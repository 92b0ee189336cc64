#!/usr/bin/env bash
# Builds every fuzz target (clang's libFuzzer, with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs them, several at once.
#   scripts/fuzz.sh [SECONDS]        a campaign: each target runs that long
#                                    (default 60), from its seeds, its kept
#                                    regression inputs (fuzz/regressions/<target>)
#                                    and the corpus grown by earlier campaigns
#                                    (build-fuzz/corpus/<target>), which it grows
#   scripts/fuzz.sh --runs N         CI: each target runs N inputs or for
#                                    --max-seconds (default 60), whichever ends
#                                    first, from a fixed seed and its seeds and
#                                    kept inputs only, so the same tree gives the
#                                    same inputs (a target the cap stops runs a
#                                    prefix of them)
#   --jobs J                         targets run at once (default CI_JOBS, else
#                                    the number of processors)
#   --only NAME[,NAME...]            run only these targets
# Each target's executions and speed are printed as it ends, and in a table
# at the end. A target that stops leaves its input in build-fuzz/crashes/<target>/
# and its log in build-fuzz/logs/<target>.log, and fails the script: mend the
# fault, then keep the input in fuzz/regressions/<target>/ so the ordinary
# suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60 runs=0 max_seconds=60 jobs="${CI_JOBS:-$(nproc)}" only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="${2:?--runs needs a count}"; shift 2 ;;
    --max-seconds) max_seconds="${2:?--max-seconds needs a count}"; shift 2 ;;
    --jobs) jobs="${2:?--jobs needs a count}"; shift 2 ;;
    --only) only=",${2:?--only needs target names},"; shift 2 ;;
    [0-9]*) seconds="$1"; shift ;;
    *) echo "fuzz: unknown argument $1 (see the head of $0)" >&2; exit 2 ;;
  esac
done
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "${CI_JOBS:-$(nproc)}" --target fuzz_all

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
logs=build-fuzz/logs
rm -rf "$logs"
mkdir -p "$logs"

# One target: its seeds, then libFuzzer; the verdict goes to <target>.result
# as "rc executions execs-per-second seconds". Always returns 0.
run_target() {
  local name="$1" program="build-fuzz/fuzz/fuzz_$1"
  local seeds="build-fuzz/seeds/$name" crashes="build-fuzz/crashes/$name" corpus
  local log="$logs/$name.log" limit inputs rc=0 start
  echo "99 ? ? 0" >"$logs/$name.result"  # a verdict even if what follows fails
  rm -rf "$seeds"
  mkdir -p "$crashes"
  TARNWICK_FUZZ_SEEDS="$seeds" "$program" >/dev/null 2>&1 || true
  if [ "$runs" -gt 0 ]; then
    # New inputs land in the first folder: a scratch one, emptied each run.
    corpus="build-fuzz/ci-corpus/$name"
    rm -rf "$corpus"
    limit=(-runs="$runs" -max_total_time="$max_seconds" -seed=1)
  else
    corpus="build-fuzz/corpus/$name"
    limit=(-max_total_time="$seconds")
  fi
  mkdir -p "$corpus"
  inputs=("$corpus" "$seeds")
  if [ -d "fuzz/regressions/$name" ]; then inputs+=("fuzz/regressions/$name"); fi
  start=$SECONDS
  # Only the log's end is kept (the final statistics and any report): some
  # readers log every input they refuse, gigabytes in a long campaign.
  set +e
  "$program" "${limit[@]}" -timeout=30 -print_final_stats=1 -artifact_prefix="$crashes/" \
    "${inputs[@]}" 2>&1 | tail -c 4000000 >"$log"
  rc=${PIPESTATUS[0]}
  set -e
  local execs speed
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  echo "$rc ${execs:-?} ${speed:-?} $((SECONDS - start))" >"$logs/$name.result"
  return 0
}

report() {
  local name="$1" rc execs speed took
  read -r rc execs speed took <"$logs/$name.result"
  printf '%-24s %10s inputs %8s/s %5ss  %s\n' "$name" "$execs" "$speed" "$took" \
    "$([ "$rc" -eq 0 ] && echo ok || echo "STOPPED (rc $rc)")"
}

# The targets the shader compiler or long programs slow down start first, so
# that the quick ones fill the other processors while they run.
names=()
for first in vertex_program_compile effect_program; do
  [ -x "build-fuzz/fuzz/fuzz_$first" ] && names+=("$first")
done
for program in build-fuzz/fuzz/fuzz_*; do
  [ -x "$program" ] || continue
  name="${program##*/fuzz_}"
  [[ " ${names[*]} " == *" $name "* ]] || names+=("$name")
done
if [ -n "$only" ]; then
  kept=()
  for name in "${names[@]}"; do [[ "$only" == *",$name,"* ]] && kept+=("$name"); done
  names=("${kept[@]}")
fi

if [ "$runs" -gt 0 ]; then
  echo "fuzz: ${#names[@]} targets, $runs inputs each (at most ${max_seconds}s), seed 1, $jobs at once"
else
  echo "fuzz: ${#names[@]} targets, ${seconds}s each, $jobs at once"
fi
stage_start=$SECONDS
declare -A pids=()
for name in "${names[@]}"; do
  while [ "${#pids[@]}" -ge "$jobs" ]; do
    wait -n || true
    for done_name in "${!pids[@]}"; do
      if ! kill -0 "${pids[$done_name]}" 2>/dev/null; then
        report "$done_name"
        unset "pids[$done_name]"
      fi
    done
  done
  run_target "$name" &
  pids[$name]=$!
done
wait
for done_name in "${!pids[@]}"; do report "$done_name"; done

echo "== fuzz summary ($((SECONDS - stage_start))s)"
failed=()
for name in "${names[@]}"; do
  report "$name"
  read -r rc _ <"$logs/$name.result"
  [ "$rc" -eq 0 ] || failed+=("$name")
done
if [ ${#failed[@]} -ne 0 ]; then
  for name in "${failed[@]}"; do
    echo "== $name"
    grep -E "ERROR|SUMMARY|runtime error|fuzz: check" "$logs/$name.log" | head -n 20 || true
    tail -n 40 "$logs/$name.log"
  done
  echo "fuzz: failed: ${failed[*]} (inputs in build-fuzz/crashes/, logs in $logs/)"
  exit 1
fi
echo "fuzz: every target ran clean"
