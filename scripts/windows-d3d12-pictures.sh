#!/usr/bin/env bash
# The Direct3D 12 renderer's pictures, checked under wine: the Windows
# program with `renderer = "d3d12"` plays whole runs of the synthetic title
# (tests/title), the Linux build's own test programs with their pad
# scripts, title switches, checks and golden pictures, with the Windows
# program in place of the Linux one (scripts/wine-title-program.sh). The
# runs together draw every path the title has; each compares its captured
# presents with the stored goldens. Beneath it is the test stack of
# scripts/d3d12-test-stack.sh: our own test compiler in the run's folder and
# bookworm-backports' lavapipe. Besides the runs' own checks (status 0, no
# guest trap, the pictures), a run fails on any compile failure but the
# point-sprite geometry shader's (that compiler does not know the `point`
# input modifier, see below), a device removal or any Direct3D 12 error in
# its log. The shader texts the runs compiled are counted at the end.
#
# Point lists under that compiler: without their geometry shader the
# renderer draws them as Direct3D 12's own points, one host pixel each,
# where the shader makes a quad of one guest pixel (at the window's scale,
# a dimmer dot beside a brighter square): the areas those draws cover are
# left out of the comparison (point_areas below).
#
# Usage: windows-d3d12-pictures.sh <folder of tarnwick.exe> <Linux build folder>
# on a wine prefix (WINEPREFIX) under an X server, as windows-checks.sh runs
# it. TARNWICK_D3D12_RUNS=<label,...> runs only those runs;
# TARNWICK_PICTURES_RENDERER=vulkan plays them with the Vulkan renderer on
# the same stack instead, against the stored goldens (which pictures the
# two lavapipes rasterise differently). The label renderer_tests is the
# renderer's own tests (build-windows/d3d12_tests.exe, tests/d3d12/windows)
# on the same stack, each test in a process of its own, run first.
#        windows-d3d12-pictures.sh --programs
#   names the Linux build's programs the runs need.
set -euo pipefail
cd "$(dirname "$0")/.."
programs="title_builder golden_compare title_front_end_run title_match_run title_pause_match_run
  title_stage_run title_fighter_effects_run title_text_menu_run title_viewer_options_run"
[ "${1:-}" = "--programs" ] && { echo $programs; exit 0; }
program_dir=$(realpath "$1")
tests=$(realpath "$2")/tests/title
eval "$(bash scripts/d3d12-test-stack.sh --env)"

# label, test program, filter: the title screen and the demo; the
# selection screen; the pause menu over a round (first stage); the second
# stage (lights, fog, texture stages and the texture matrix, the crate's
# burst); the effects (particles, the ribbon, trails, the bolt and strand
# clouds, the lens flare off the screen); the lens flare's elements on the
# screen, its light in the empty sky and under the floor (the depth buffer
# read back for the flare's lock decides whether it shows); the text
# menu's pages; the viewer; the settings
# menu (F1) over the title screen. That last one is this script's own run
# (settings_menu_run below): the Linux run also clicks the menu, and under
# wine the pointer's events land on the X window wine puts beneath a Vulkan
# surface and never reach the program, where the keys do.
runs=(
  "front_end title_front_end_run FrontEndRun.*"
  "selection title_match_run MatchRun.PadsLeadFromTheTitleScreenToTheSelectionScreen"
  "pause title_pause_match_run PauseMatchRun.TheMenuComesBackAfterACancelAndItsQuitEndsTheMatch"
  "second_stage title_stage_run StageRun.TheCombatantCameraTakesOverWhenThePathEndsAndTheCrateIsSetUpAgain"
  "effects title_fighter_effects_run FighterEffectsRun.TheEffectObjectMoveSweepsARibbonAndLightsALensFlare"
  "flare_shown title_fighter_effects_run LensFlareRun.TheFlareShowsInTheSky"
  "flare_hidden title_fighter_effects_run LensFlareRun.TheFloorHidesTheFlareBeneathIt"
  "text_menu title_text_menu_run TextMenuRun.*"
  "viewer title_viewer_options_run ViewerOptionsRun.*"
  "settings_menu - -"
)
# The point-sprite geometry shader's refusal, as the renderer logs it (with
# its text when it is the run's first refusal).
point_shader='d3d12: gs_5_0 shader [0-9A-F]+ does not compile|d3d12: its text \(later refusals'
# Point lists: the areas of the goldens their draws cover, left out of the
# comparison (the text menu's pages frame their lines with points).
point_areas="textmenupart1085.png:24,264,292,376;textmenutimings1098.png:24,264,292,376"
point_areas+=";textmenuwatch1109.png:24,264,292,376"
# Pictures the two lavapipes rasterise differently (the golden's and the
# newer one beneath wine's Direct3D 12): those are compared with the Vulkan
# renderer's picture of the same present, from the same Windows program on
# the same lavapipe, made first by the same run (label and golden name).
reference_pictures=()

if [ -n "${TARNWICK_PICTURES_KEEP:-}" ]; then
  work=$TARNWICK_PICTURES_KEEP
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
golden=$work/golden
mkdir -p "$work/out"
cp -r tests/title/golden "$golden"
export TITLE_RUN_PROGRAM=$PWD/scripts/wine-title-program.sh TITLE_RUN_GOLDEN=$golden
export WINE_RUN_PROGRAM_DIR=$program_dir
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$TARNWICK_TEST_DLL_OVERRIDE"
failed=0
fail() {
  echo "windows-d3d12-pictures: $*" >&2
  failed=1
}
selected() {
  [ -z "${TARNWICK_D3D12_RUNS:-}" ] || [[ ",$TARNWICK_D3D12_RUNS," == *",$1,"* ]]
}

# play LABEL RENDERER PROGRAM FILTER [ENV...]: one test of the Linux build on
# the Windows program (or, for the program "-", settings_menu_run); its
# runs' folders are kept in $work/runs/LABEL.
play() {
  local label=$1 renderer=$2 binary=$3 filter=$4 start=$SECONDS status=0
  shift 4
  (
    export WINE_RUN_RENDERER="$renderer" WINE_RUN_KEEP="$work/runs/$label" \
      WINE_RUN_DLLS="$TARNWICK_TEST_COMPILER"
    for setting in "$@"; do export "${setting?}"; done
    if [ "$binary" = - ]; then
      settings_menu_run "$work/$label"
    else
      "$tests/$binary" --gtest_filter="$filter"
    fi
  ) > "$work/out/$label.txt" 2>&1 || status=$?
  echo "windows-d3d12-pictures: $label ($renderer) status $status, $((SECONDS - start)) s"
  if [ "$status" -ne 0 ]; then
    grep -E -A4 "Failure|settings_menu_run:" "$work/out/$label.txt" | grep -v "^--" |
      head -n 40 >&2 || true
    # How each kept run of the program ended, and its log's last lines: a
    # program that ended without its exit line says no more than this.
    for kept in "$work/runs/$label"/*/; do
      [ -f "$kept/status" ] || continue
      echo "windows-d3d12-pictures: $label run $(basename "$kept"): status $(cat "$kept/status")" >&2
      grep -hE "Command terminated by signal|Exit status" "$kept/resources.txt" >&2 2> /dev/null ||
        true
      tail -n 3 "$kept/tarnwick.log" 2> /dev/null | tr -d '\r' >&2 || true
    done
    fail "$label ($renderer) failed"
  fi
}

# renderer_tests FOLDER: every test of d3d12_tests.exe, with the test
# compiler beside it.
renderer_tests() {
  local folder=$1 binary=build-windows/d3d12_tests.exe names name status=0
  [ -f "$binary" ] ||
    { echo "renderer_tests: no $binary (scripts/build-windows.sh --target d3d12_tests)"; return 1; }
  mkdir -p "$folder"
  cp "$binary" "$TARNWICK_TEST_COMPILER" "$folder/"
  names=$(cd "$folder" && timeout -k 10 120 /usr/lib/wine/wine64 ./d3d12_tests.exe \
    --gtest_list_tests | tr -d '\r' | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
  [ -n "$names" ] || { echo "renderer_tests: no tests listed"; return 1; }
  for name in $names; do
    (cd "$folder" && timeout -k 10 300 /usr/lib/wine/wine64 ./d3d12_tests.exe \
      --gtest_filter="$name") || { echo "renderer_tests: $name failed"; status=1; }
  done
  return "$status"
}

# settings_menu_run FOLDER: F1 at present 150 over the title screen, from
# the keyboard through the X server; present 300 shows the menu over the
# game (the golden of the Linux run that also clicks it).
settings_menu_run() {
  local folder=$1 presents=302 status=0
  mkdir -p "$folder"
  "$tests/title_builder" "$folder/assets" > /dev/null
  cp scripts/wine-title-program.sh "$folder/tarnwick"
  (
    cd "$folder"
    env TARNWICK_MESSAGE_ANSWER=yes TARNWICK_STOP_AFTER_PRESENTS=$presents \
      TARNWICK_LOG_PRESENTS=1 TARNWICK_CAPTURE_PRESENT=300 TARNWICK_CAPTURE_FILE=present300.png \
      timeout -k 10 900 xvfb-run -a \
      sh -c 'echo "DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY" > display.txt; exec ./tarnwick' \
      > output.txt 2>&1 || echo $? > status.txt
    [ -f status.txt ] || echo 0 > status.txt
  ) &
  local job=$! waited=0
  until [ -s "$folder/display.txt" ] || [ -s "$folder/status.txt" ]; do sleep 0.1; done
  local display
  display=$(cat "$folder/display.txt" 2> /dev/null || true)
  until grep -qs "scripted run: present 150 made" "$folder/logs/tarnwick.log" ||
    [ -s "$folder/status.txt" ] || [ $waited -gt 6000 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if [ -n "$display" ] && [ ! -s "$folder/status.txt" ]; then
    local window
    window=$(env $display timeout 60 xdotool search --sync --onlyvisible --name '^Tarnwick$' |
      head -n 1)
    # The key goes where the pointer is: a focus change through xdotool
    # raced wine's X11 driver, which then ended the program on a BadWindow
    # error from X_UnmapWindow (about one run in three on a loaded machine).
    env $display xdotool mousemove --window "$window" 100 100 key F1 || status=1
  fi
  wait "$job" || true
  [ "$status" -eq 0 ] || { echo "settings_menu_run: F1 not sent"; return 1; }
  status=$(cat "$folder/status.txt")
  if [ "$status" -ne 0 ]; then
    echo "settings_menu_run: status $status"
    tail -n 20 "$folder/output.txt" "$folder/logs/tarnwick.log" 2> /dev/null
    return 1
  fi
  local log=$folder/logs/tarnwick.log line
  for line in "Game: default.xbe" "scripted run: $presents presents made, ending" "Exit (0)"; do
    grep -qF "$line" "$log" || { echo "settings_menu_run: no \"$line\" in the log"; return 1; }
  done
  for line in "guest trap" "has no recompiled function" "crash report" "exception " \
    "is not on the disc"; do
    ! grep -qF "$line" "$log" || { echo "settings_menu_run: \"$line\" in the log"; return 1; }
  done
  if [ -n "${TARNWICK_UPDATE_GOLDEN:-}" ]; then
    cp "$folder/present300.png" "$TITLE_RUN_GOLDEN/menu300.png"
  else
    "$tests/golden_compare" "$folder/present300.png" "$TITLE_RUN_GOLDEN/menu300.png" ||
      { echo "settings_menu_run: present 300 is not menu300.png"; return 1; }
  fi
}

# The Vulkan renderer's pictures where the lavapipes differ: its runs store
# every picture they take (in a folder of their own), and the listed ones
# become the goldens of the runs that follow.
declare -A referenced=()
for entry in "${reference_pictures[@]}"; do
  read -r label _ <<< "$entry"
  referenced[$label]=1
done
cp -r tests/title/golden "$work/vulkan"
for entry in "${runs[@]}"; do
  read -r label binary filter <<< "$entry"
  if [ -n "${referenced[$label]:-}" ] && selected "$label"; then
    play "$label-vulkan" vulkan "$binary" "$filter" TARNWICK_UPDATE_GOLDEN=1 \
      TITLE_RUN_GOLDEN="$work/vulkan"
  fi
done
for entry in "${reference_pictures[@]}"; do
  read -r _ name <<< "$entry"
  cp "$work/vulkan/$name" "$golden/$name"
done

if [ "${TARNWICK_PICTURES_RENDERER:-d3d12}" = vulkan ]; then
  for entry in "${runs[@]}"; do
    read -r label binary filter <<< "$entry"
    selected "$label" && play "$label" vulkan "$binary" "$filter" TITLE_RUN_GOLDEN="$PWD/tests/title/golden"
  done
  exit "$failed"
fi

if selected renderer_tests; then
  status=0
  renderer_tests "$work/renderer_tests" > "$work/out/renderer_tests.txt" 2>&1 || status=$?
  echo "windows-d3d12-pictures: renderer_tests status $status"
  if [ "$status" -ne 0 ]; then
    grep -E -A3 "Failure|renderer_tests:" "$work/out/renderer_tests.txt" | head -n 40 >&2 || true
    fail "renderer_tests failed"
  fi
fi

for entry in "${runs[@]}"; do
  read -r label binary filter <<< "$entry"
  selected "$label" || continue
  play "$label" d3d12 "$binary" "$filter" TITLE_RUN_LEFT_OUT="$point_areas"
  for run in "$work/runs/$label"/*/; do
    [ -f "$run/tarnwick.log" ] || { fail "$label: no log kept"; continue; }
    grep -qF "gpu: using Direct3D 12 backend" "$run/tarnwick.log" ||
      fail "$label: not the Direct3D 12 renderer"
    grep -qF "DEVICE REMOVED" "$run/tarnwick.log" && fail "$label: the device was removed"
    if grep "error: d3d12:" "$run/tarnwick.log" | grep -vE "$point_shader" | grep -q .; then
      grep "error: d3d12:" "$run/tarnwick.log" | grep -vE "$point_shader" | head -n 5 >&2
      fail "$label: Direct3D 12 errors in the log"
    fi
    if [ -f "$run/compiles.txt" ] && awk '$4 != "ok" && $2 != "gs_5_0"' "$run/compiles.txt" | grep -q .; then
      awk '$4 != "ok" && $2 != "gs_5_0"' "$run/compiles.txt" | head -n 5 >&2
      fail "$label: shader texts failed to compile"
    fi
    [ -s "$run/compiles.txt" ] || fail "$label: the test compiler compiled nothing"
  done
done

# Every shader text the runs made, once (by its text, entry and profile).
cat "$work"/runs/*/*/compiles.txt 2> /dev/null | tr -d '\r' | sort -u -k1,3 > "$work/compiles.txt" || true
awk '{ n++; if ($4 == "ok") ok++; else { bad++; if ($2 == "gs_5_0") gs++ } }
  END { printf "windows-d3d12-pictures: %d shader texts, %d compiled, %d failed (%d the point-sprite geometry shader)\n", n, ok, bad, gs }' \
  "$work/compiles.txt"
awk '{ print $2 }' "$work/compiles.txt" | sort | uniq -c |
  awk '{ printf "windows-d3d12-pictures:   %s: %d\n", $2, $1 }'
[ "$failed" -eq 0 ] || for log in "$work"/out/*.txt; do
  echo "== $(basename "$log")" >&2
  tail -n 30 "$log" >&2
done
exit "$failed"
