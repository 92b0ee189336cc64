#!/usr/bin/env bash
# What each renderer costs the Windows program under wine, on one stack (the
# test compiler and the newer lavapipe of scripts/d3d12-test-stack.sh): the
# program (build-windows/Tarnwick) plays the synthetic title with
# `renderer = "vulkan"`, then with "d3d12", the same presents each time, and
# prints presents a second and resident memory (the program's process, read
# from /proc while it runs): at present 1,000, at the last present, and its
# peak. A measurement, not a check: CI does not run it.
# Usage: windows-renderer-cost.sh [presents (5000)] [pad script]
#   with no pad script the title idles: the title screen and the demo in
#   turn.
set -euo pipefail
cd "$(dirname "$0")/.."
program_dir=$PWD/build-windows/Tarnwick
builder=$PWD/build/tests/title/title_builder
wine=/usr/lib/wine/wine64
if [ "${1:-}" != "--on-screen" ]; then
  presents=${1:-5000}
  pads=${2:+$(realpath "$2")}
  [ -x "$builder" ] || { echo "windows-renderer-cost: build $builder first" >&2; exit 1; }
  [ -f "$program_dir/tarnwick.exe" ] ||
    { echo "windows-renderer-cost: run scripts/build-windows.sh first" >&2; exit 1; }
  bash scripts/d3d12-test-stack.sh > /dev/null
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-screen "$presents" "$pads"
fi
presents=$2 pads=$3
eval "$(bash scripts/d3d12-test-stack.sh --env)"
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;$TARNWICK_TEST_DLL_OVERRIDE"
trap '/usr/lib/wine/wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT
"$wine" wineboot -i > /dev/null 2>&1
"$builder" "$work/assets" > /dev/null

for renderer in vulkan d3d12; do
  folder=$work/$renderer
  mkdir -p "$folder"
  for file in "$program_dir"/tarnwick.exe "$program_dir"/*.dll "$TARNWICK_TEST_COMPILER"; do
    [ -f "$file" ] && cp "$file" "$folder/"
  done
  ln -s "$work/assets" "$folder/assets"
  printf 'renderer = "%s"\n' "$renderer" > "$folder/settings.toml"
  log=$folder/logs/tarnwick.log
  (
    cd "$folder"
    export TARNWICK_MESSAGE_ANSWER=yes TARNWICK_STOP_AFTER_PRESENTS="$presents" \
      TARNWICK_LOG_PRESENTS=1 ${pads:+TARNWICK_PAD_SCRIPT=$pads}
    # wine's loader becomes the program: this is its process.
    exec "$wine" ./tarnwick.exe > output.txt 2>&1
  ) &
  pid=$!
  # Once a second: the last present made and the resident memory.
  : > "$folder/samples.txt"
  while kill -0 "$pid" 2> /dev/null; do
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
    made=$(grep -a "scripted run: present " "$log" 2> /dev/null | tail -n 1 |
      sed -n 's/.*present \([0-9]*\) made.*/\1/p' || true)
    [ -n "$rss" ] && echo "${made:-0} $rss $hwm" >> "$folder/samples.txt"
    sleep 1
  done
  status=0
  wait "$pid" || status=$?
  # Presents a second from the log's times, over the first 1,000 presents
  # (start-up included) and after them; memory from the samples.
  awk -v r="$renderer" -v s="$status" -v n="$presents" '
    FILENAME == ARGV[1] && /scripted run: present [0-9]+ made/ {
      t = substr($0, 2, index($0, "]") - 2) + 0
      match($0, /present [0-9]+ made/); p = substr($0, RSTART + 8, RLENGTH - 13) + 0
      if (p == 1) t1 = t
      if (p == 1000) t1000 = t
      last = p; tl = t
      next
    }
    FILENAME == ARGV[2] {
      if ($1 >= 1000 && !at1000) at1000 = $2
      end = $2; peak = $3
    }
    END {
      printf "%s: status %d, %d presents in %.1f s; presents a second: %.1f up to 1000, %.1f after\n",
        r, s, last, tl - t1, (t1000 > t1 ? 999 / (t1000 - t1) : 0),
        (tl > t1000 && last > 1000 ? (last - 1000) / (tl - t1000) : 0)
      printf "%s: resident %.0f MB at present 1000, %.0f MB at the end, peak %.0f MB\n",
        r, at1000 / 1024, end / 1024, peak / 1024
    }' "$log" "$folder/samples.txt"
done
