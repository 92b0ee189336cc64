#!/usr/bin/env bash
# Runs every test binary of a build folder whole, in one process, in an
# order of gtest's choosing. ctest runs each test in a process of its own, so
# a fixture that leaves state behind, or a test that only passes after (or
# before) another, shows only here.
#   scripts/shuffle.sh [build folder] [options]
#     --seed N     shuffle with this seed (default 1: the same tree gives the
#                  same verdict; a failing order is replayed with its seed)
#     --repeat N   run the whole binary N times in the one process
#     --jobs N     binaries run side by side (default CI_JOBS or every core)
# A binary that fails leaves its output in <build>/shuffle/<binary>.log, and
# the script lists the failing binaries and exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build seed=1 repeat=1 jobs="${CI_JOBS:-$(nproc)}"
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed="${2:?--seed needs a number}"; shift 2 ;;
    --repeat) repeat="${2:?--repeat needs a count}"; shift 2 ;;
    --jobs) jobs="${2:?--jobs needs a count}"; shift 2 ;;
    -*) echo "shuffle: unknown option $1" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done

# Headless runs: no screen, no sound card.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export VK_DRIVER_FILES="${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}"

# Every binary that ctest knows, once, with the arguments its folder gives
# every test of it (the system-link tests run as instance 3).
mapfile -t binaries < <(ctest --test-dir "$build" -N -V 2>/dev/null |
  sed -n 's/^[0-9]*: Test command: \([^ ]*\) "--gtest_filter=[^"]*" "--gtest_also_run_disabled_tests"\(.*\)/\1\2/p' |
  tr -d '"' | sort -u)
if [ ${#binaries[@]} -eq 0 ]; then
  echo "shuffle: no test binaries in $build (build it first)" >&2
  exit 2
fi

logs="$build/shuffle"
rm -rf "$logs"
mkdir -p "$logs"
args=(--gtest_shuffle "--gtest_random_seed=$seed" "--gtest_repeat=$repeat" --gtest_brief=1)

run_one() {
  local line="$1" logs="$2" program extra
  shift 2
  read -r program extra <<<"$line"
  local name="${program##*/}" rc=0
  # shellcheck disable=SC2086 # the extra arguments are words without spaces
  (cd "$(dirname "$program")" && timeout -k 10 900 "$program" "$@" $extra) >"$logs/$name.log" 2>&1 ||
    rc=$?
  if [ $rc -ne 0 ]; then
    echo "$name" >>"$logs/failed"
    echo "shuffle: $name FAILED ($rc), log in $logs/$name.log"
  fi
}
export -f run_one

printf '%s\n' "${binaries[@]}" |
  xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$logs" "${args[@]}" || true

if [ -s "$logs/failed" ]; then
  echo "shuffle: $(wc -l <"$logs/failed") of ${#binaries[@]} binaries failed (seed $seed, repeat $repeat):"
  sort "$logs/failed" | sed 's/^/   /'
  exit 1
fi
rm -rf "$logs"
echo "shuffle: all ${#binaries[@]} binaries pass shuffled (seed $seed, repeat $repeat)"
