#!/usr/bin/env bash
# The Windows program under wine on the synthetic title (tests/title), run
# by scripts/windows-checks.sh on its virtual screen with its wine prefix:
#   vulkan  600 presents of the front end, present 300 against the golden
#           picture, no guest trap, no crash report, status 0;
#   d3d12   the default renderer where it cannot show the game, once for
#           each cause: wine's own shader compiler (which refuses the
#           renderer's shaders) over the test stack's lavapipe, and the test
#           compiler over Debian 12's lavapipe (without descriptor indexing,
#           under which wine's Direct3D 12 samples every texture black); each
#           gives way to Vulkan with one message naming the cause, keeps
#           renderer = "vulkan" in settings.toml, and matches the golden
#           picture at present 300 (the Direct3D 12 renderer's own pictures
#           are checked on the test stack by scripts/windows-d3d12-pictures.sh);
#           the first also with wine's sound drivers switched off, with one
#           line saying there is no sound;
#   fault   the title built to fault (title_builder --faulting), with
#           wine's debugger on as a player has it: a minidump in CrashDumps
#           and a text report whose host stack names C++ functions, the log
#           names the guest address and routine, and after its own box the
#           program ends by itself with the access violation's code
#           (C0000005, status 5), no "Program Error" dialog holding it.
# Usage: windows-title-runs.sh <folder of tarnwick.exe and its DLLs>
#        <title_builder> <golden_compare>
# TARNWICK_TITLE_RUNS_KEEP=<folder> keeps the runs' folders there.
set -euo pipefail
cd "$(dirname "$0")/.."
program_dir=$1 builder=$2 compare=$3
wine=/usr/lib/wine/wine64
golden=$PWD/tests/title/golden
# Wine without its sound drivers: a system without a sound device.
no_sound_drivers="winealsa.drv,winepulse.drv,wineoss.drv,winecoreaudio.drv=d"
if [ -n "${TARNWICK_TITLE_RUNS_KEEP:-}" ]; then
  # The runs' folders stay there, for a look afterwards.
  work=$TARNWICK_TITLE_RUNS_KEEP
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
# The test stack's pieces, each on its own: its lavapipe (with descriptor
# indexing) and its compiler.
# shellcheck disable=SC2016
read -r test_lavapipe test_libraries test_compiler test_override <<< "$(
  eval "$(bash scripts/d3d12-test-stack.sh --env)"
  echo "$VK_DRIVER_FILES $LD_LIBRARY_PATH $TARNWICK_TEST_COMPILER $TARNWICK_TEST_DLL_OVERRIDE"
)"
# Further DLLs the next run puts beside the program.
extra_dlls=()
"$builder" "$work/assets" > /dev/null
"$builder" --faulting "$work/faulting" > /dev/null
failed=0

fail() {
  echo "windows-title-runs: $*" >&2
  failed=1
}

# run NAME TITLE RENDERER PRESENTS [ENV...]: the program in a folder of its
# own with the title (assets or faulting) and `renderer` set; the status is
# left in $status.
run() {
  local name=$1 title=$2 renderer=$3 presents=$4
  shift 4
  local folder=$work/$name
  mkdir -p "$folder"
  cp "$program_dir"/tarnwick.exe "$folder"
  find "$program_dir" -maxdepth 1 -name '*.dll' -exec cp {} "$folder" \;
  for dll in "${extra_dlls[@]}"; do cp "$dll" "$folder"; done
  ln -s "$work/$title" "$folder/assets"
  printf 'renderer = "%s"\n' "$renderer" > "$folder/settings.toml"
  status=0
  # Generous: lavapipe under wine on a shared CI machine.
  (cd "$folder" && env TARNWICK_MESSAGE_ANSWER=yes TARNWICK_STOP_AFTER_PRESENTS="$presents" "$@" \
    timeout -k 10 900 "$wine" ./tarnwick.exe > output.txt 2>&1) || status=$?
  log=$folder/logs/tarnwick.log
  [ -f "$log" ] || : > "$log"
  echo "windows-title-runs: $name status $status"
}

# expect_clean NAME PRESENTS: the run ended itself after its presents, with
# no fault of any kind in its log and no crash dump.
expect_clean() {
  local name=$1 presents=$2 folder=$work/$1
  [ "$status" -eq 0 ] || fail "$name: status $status"
  for line in "Game: default.xbe" "scripted run: $presents presents made, ending" "Exit (0)"; do
    grep -qF "$line" "$log" || fail "$name: no \"$line\" in the log"
  done
  for fault in "guest trap" "has no recompiled function" "crash report" "exception " \
    "is not on the disc"; do
    ! grep -qF "$fault" "$log" || fail "$name: \"$fault\" in the log"
  done
  if [ -d "$folder/CrashDumps" ] && [ -n "$(ls -A "$folder/CrashDumps")" ]; then
    fail "$name: a crash dump was written"
  fi
}

run vulkan assets vulkan 600 TARNWICK_CAPTURE_PRESENT=300 TARNWICK_CAPTURE_FILE=present300.png
expect_clean vulkan 600
grep -qF "gpu: Vulkan backend created successfully" "$log" || fail "vulkan: not the Vulkan renderer"
grep -qF "scripted run: present 300" "$log" || fail "vulkan: present 300 not reached"
"$compare" "$work/vulkan/present300.png" "$golden/present300.png" || fail "vulkan: present 300"

# expect_vulkan_instead NAME CAUSE: Direct3D 12 was tried first and gave
# way to Vulkan with one message naming CAUSE; the choice is kept in the
# run's settings.toml and present 300 is the golden picture.
expect_vulkan_instead() {
  local name=$1 cause=$2 folder=$work/$1
  expect_clean "$name" 310
  grep -qF "gpu: using Direct3D 12 backend" "$log" || fail "$name: Direct3D 12 was not tried"
  grep -qF "gpu: Vulkan backend created successfully" "$log" || fail "$name: not on Vulkan"
  local told
  told=$(grep -cF "The Direct3D 12 renderer cannot show the game on this system: $cause" "$log" ||
    true)
  [ "$told" -eq 1 ] || fail "$name: the player was told $told times of \"$cause\""
  grep -qF 'renderer = "vulkan"' "$folder/settings.toml" ||
    fail "$name: settings.toml does not keep Vulkan: $(cat "$folder/settings.toml")"
  "$compare" "$folder/present300.png" "$golden/present300.png" || fail "$name: present 300"
  grep -F "d3d12: the device reports" "$log" | sed "s/^.*d3d12: /windows-title-runs: $name: /"
}

# Wine's own compiler over the test lavapipe, and without a sound device
# (wine's sound drivers switched off).
extra_dlls=()
run d3d12_compiler assets d3d12 310 TARNWICK_CAPTURE_PRESENT=300 \
  TARNWICK_CAPTURE_FILE=present300.png VK_DRIVER_FILES="$test_lavapipe" \
  LD_LIBRARY_PATH="$test_libraries" WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$no_sound_drivers"
expect_vulkan_instead d3d12_compiler "this system's HLSL compiler (d3dcompiler_47.dll) refuses"
quiet=$(grep -cF "audio: XAudio2 unavailable, no sound" "$log" || true)
[ "$quiet" -eq 1 ] || fail "d3d12_compiler: \"audio: XAudio2 unavailable, no sound\" logged $quiet times"

# The test compiler over Debian 12's lavapipe.
extra_dlls=("$test_compiler")
run d3d12_indexing assets d3d12 310 TARNWICK_CAPTURE_PRESENT=300 \
  TARNWICK_CAPTURE_FILE=present300.png WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$test_override"
expect_vulkan_instead d3d12_indexing "the device draws wrong pictures"
extra_dlls=()

run fault faulting vulkan 600 WINEDLLOVERRIDES=
[ "$status" -eq 5 ] || fail "fault: status $status, not the access violation's 5"
for line in ", guest 10101010" "routine sub_000EC050, called from sub_000DCE50"; do
  grep -qF "$line" "$log" || fail "fault: no \"$line\" in the log"
done
find "$work/fault/CrashDumps" -name '*.dmp' -size +0 2> /dev/null | grep -q . ||
  fail "fault: no minidump in CrashDumps"
report=$(find "$work/fault/CrashDumps" -name '*.txt' 2> /dev/null | head -n 1)
if [ -z "$report" ]; then
  fail "fault: no text report in CrashDumps"
else
  grep -qE '^  #[0-9 ]+ [0-9A-F]{16}  [A-Za-z_]+::.*\(.*\)\+0x' "$report" ||
    fail "fault: the report's host stack names no C++ function"
  ! grep -qE '^  #[0-9 ]+ [0-9A-F]{16}  _Z' "$report" || fail "fault: mangled names in the report"
fi

[ "$failed" -eq 0 ] || for name in vulkan d3d12_compiler d3d12_indexing fault; do
  echo "== $name: log" >&2
  tail -n 60 "$work/$name/logs/tarnwick.log" >&2 || true
  echo "== $name: output" >&2
  tail -n 30 "$work/$name/output.txt" >&2 || true
done
[ "$failed" -eq 0 ] || [ -z "${report:-}" ] || { echo "== fault: report" >&2; tail -n 80 "$report" >&2; }
exit $failed
