#!/usr/bin/env bash
# Runs that wander: the whole program on the synthetic title with two pads
# pressing at random, one seed after another, for as long as it is given.
#   scripts/wander.sh [seconds] [options]      keep starting seeds that long
#                                              (default 600)
#     --jobs N       runs side by side (default 4)
#     --first SEED   the first seed (default: one drawn from the clock); the
#                    next runs take the seeds after it
#     --presents N   presents a run goes (default 4000)
#     --set NAME     the set of title switches the runs play on (default
#                    plain; `build/tests/title/title_wander_script --sets`
#                    lists them); given again, or as "all" for every set, the
#                    seeds take the sets in turn
#     --out DIR      where the runs' outputs and the failed seeds go (default
#                    build/wander; two scripts side by side take one each)
# Each seed prints its route: the presents made, the main-loop modes it went
# through, how often a controller came or went, and its result. A seed that
# fails leaves its pad script and log in build/wander/failed/ (or --out's) as
# wander-<seed>.pads and .log (wander-<set>-<seed> off the plain title):
# replay it with
#   TARNWICK_WANDER_SET=<set> \
#   TARNWICK_WANDER_SCRIPT=build/wander/failed/wander-<set>-<seed>.pads \
#     build/tests/title/title_wander_run
# (or the same seed with TARNWICK_WANDER_SEED), mend the fault, and keep the
# script as a fixed run. The script fails when any seed failed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600 jobs=4 first="" presents=4000 out=build/wander sets=()
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs=${2:?--jobs needs a count}; shift 2 ;;
    --first) first=${2:?--first needs a seed}; shift 2 ;;
    --presents) presents=${2:?--presents needs a count}; shift 2 ;;
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --set) sets+=("${2:?--set needs a name}"); shift 2 ;;
    *) echo "wander: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$first" ]; then first=$(( $(date +%s) % 1000000 * 100 )); fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "${CI_JOBS:-$(nproc)}" --target title_wander_run title_wander_script_print

known=$(build/tests/title/title_wander_script --sets | cut -d' ' -f1)
if [ ${#sets[@]} -eq 0 ]; then sets=(plain); fi
if [[ " ${sets[*]} " == *" all "* ]]; then mapfile -t sets <<<"$known"; fi
for name in "${sets[@]}"; do
  if ! grep -qx -- "$name" <<<"$known"; then
    echo "wander: no set named $name; the sets:" $known >&2
    exit 2
  fi
done

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export VK_DRIVER_FILES="${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}"
mkdir -p "$out/runs" "$out/failed"

run_seed() {
  local seed=$1 set=$2 text="$out/runs/seed-$1-$2.txt"
  TARNWICK_WANDER_SEED=$seed TARNWICK_WANDER_SET=$set TARNWICK_WANDER_PRESENTS=$presents \
    TARNWICK_WANDER_KEEP="$out/failed" build/tests/title/title_wander_run >"$text" 2>&1 || true
  local route
  route=$(grep -m1 '^wander: ' "$text" || echo "wander: seed $seed on $set: no route (see $text)")
  echo "$route"
  echo "$route" >>"$out/routes.txt"
  # A run that made no present at all says nothing about its seed (the title
  # or the program did not build or start): stop rather than use up seeds.
  if [[ "$route" == *": 0 presents, modes none,"* ]]; then touch "$out/stop"; fi
}

echo "wander: seeds from $first on ${sets[*]}, $jobs at a time, $presents presents each," \
  "for ${seconds}s"
: >"$out/routes.txt"
rm -f "$out/stop"
end=$(( $(date +%s) + seconds ))
seed=$first
while [ "$(date +%s)" -lt "$end" ] && [ ! -e "$out/stop" ]; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  [ "$(date +%s)" -lt "$end" ] && [ ! -e "$out/stop" ] || break
  run_seed "$seed" "${sets[$(( (seed - first) % ${#sets[@]} ))]}" &
  seed=$((seed + 1))
done
wait

runs=$(grep -c '^wander: ' "$out/routes.txt" || true)
made=$(sed -n 's/^wander: [^:]*: \([0-9]*\) presents.*/\1/p' "$out/routes.txt" |
  awk '{ n += $1 } END { print n + 0 }')
failed=$(grep -v ': clean$' "$out/routes.txt" || true)
if [ -e "$out/stop" ]; then
  echo "wander: a run made no present; stopped (see $out/runs/)"
  exit 1
fi
echo "wander: $runs seeds ($first to $((seed - 1))), ${made:-0} presents"
if [ -n "$failed" ]; then
  echo "wander: failed seeds (pad scripts and logs in $out/failed/):"
  echo "$failed"
  exit 1
fi
echo "wander: every seed ran clean"
