#!/usr/bin/env bash
# The Windows program under wine in place of the Linux one, for the whole
# runs of the synthetic title (tests/title with TITLE_RUN_PROGRAM naming
# this file): the run copies it into its folder as ./tarnwick and starts it
# there, on its own X display, with the title beside it. It copies
# tarnwick.exe and its DLLs into that folder, sets the renderer in
# settings.toml and runs the program under wine; its status is the
# program's. Set by scripts/windows-d3d12-pictures.sh:
#   WINE_RUN_PROGRAM_DIR  the folder of tarnwick.exe and its DLLs
#   WINE_RUN_RENDERER     the `renderer` setting (d3d12 or vulkan)
#   WINE_RUN_DLLS         further DLLs put beside the program (the test
#                         compiler), separated by spaces
#   WINE_RUN_KEEP         a folder where each run leaves a numbered folder
#                         with its log, compile log, resource use and
#                         pictures (the run's own folder goes with its test)
# WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES and the Vulkan driver come from the
# caller's environment.
set -uo pipefail
wine=/usr/lib/wine/wine64
cp "$WINE_RUN_PROGRAM_DIR/tarnwick.exe" .
for dll in "$WINE_RUN_PROGRAM_DIR"/*.dll ${WINE_RUN_DLLS:-}; do
  [ -f "$dll" ] && cp "$dll" .
done
# The renderer line goes first: a line after a table would belong to it.
# A file the run did not write also keeps a fresh start's menu language (a
# file without one takes the game's language's).
if ! grep -qs '^renderer *=' settings.toml; then
  {
    printf 'renderer = "%s"\n' "$WINE_RUN_RENDERER"
    [ -f settings.toml ] || printf 'menu_language = "es"\n'
    cat settings.toml 2> /dev/null
  } > settings.toml.new
  mv settings.toml.new settings.toml
fi
# The validation layer checks our Vulkan renderer; beneath Direct3D 12 it
# would check wine's translation instead.
[ "$WINE_RUN_RENDERER" = vulkan ] || unset VK_INSTANCE_LAYERS
rm -f compiles.txt
status=0
D3DCOMPILER_TEST_LOG=$PWD/compiles.txt /usr/bin/time -v -o resources.txt \
  "$wine" ./tarnwick.exe || status=$?
# A Direct3D 12 run that gave way to Vulkan would show Vulkan's pictures.
if [ "$WINE_RUN_RENDERER" = d3d12 ] &&
  grep -qF "gpu: Direct3D 12 backend initialization failed" logs/tarnwick.log 2> /dev/null; then
  echo "wine-title-program: the Direct3D 12 renderer gave way to Vulkan:" >&2
  grep -F "error: d3d12:" logs/tarnwick.log | tail -n 3 >&2
  [ "$status" -ne 0 ] || status=1
fi
if [ -n "${WINE_RUN_KEEP:-}" ]; then
  mkdir -p "$WINE_RUN_KEEP"
  n=1
  while [ -e "$WINE_RUN_KEEP/$n" ]; do n=$((n + 1)); done
  keep=$WINE_RUN_KEEP/$n
  mkdir -p "$keep"
  cp logs/tarnwick.log compiles.txt resources.txt settings.toml "$keep/" 2> /dev/null
  cp ./*.png "$keep/" 2> /dev/null
  echo "$status" > "$keep/status"
fi
exit "$status"
