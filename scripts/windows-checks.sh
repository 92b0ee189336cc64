#!/usr/bin/env bash
# Builds the Windows checking programs and unit tests
# (scripts/build-windows.sh) and runs them under wine, in a fresh wine
# prefix, on a virtual X screen, with the software Vulkan device beneath
# wine's Direct3D 12: the routines' linking, every platform-layer operation,
# the Direct3D 12 renderer's start and operations, and the unit tests of the
# kernel, the guest memory and threads, and what the shell tells a player
# (the usage box, the folder's README), each test in a process of its own
# as on Linux; then the Windows program itself on the synthetic title
# (scripts/windows-title-runs.sh), with the title written and its pictures
# compared by the Linux build's tools, and the Direct3D 12 renderer's
# pictures on the title's whole runs (scripts/windows-d3d12-pictures.sh,
# on the test stack of scripts/d3d12-test-stack.sh). Any failure or crash
# fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
checks=(routine_link_check platform_seam_check renderer_check shell_check window_check)
tests=(kernel_tests memory_tests log_tests shell_tests)
wine=/usr/lib/wine/wine64

if [ "${1:-}" != "--on-screen" ]; then
  [ -x "$wine" ] || { echo "windows-checks: $wine missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
  bash scripts/build-windows.sh --target "${checks[@]}" "${tests[@]}" d3d12_tests tarnwick
  # The test compiler and the newer lavapipe of the Direct3D 12 pictures.
  bash scripts/d3d12-test-stack.sh > /dev/null
  # The title's builder, the picture comparison and the whole runs' test
  # programs are Linux programs.
  [ -f build/build.ninja ] ||
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  # shellcheck disable=SC2046
  cmake --build build -j "${CI_JOBS:-$(nproc)}" \
    --target $(bash scripts/windows-d3d12-pictures.sh --programs)
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-screen
fi

prefix=$(mktemp -d)
trap '/usr/lib/wine/wineserver -k 2> /dev/null || true; rm -rf "$prefix"' EXIT
export WINEPREFIX=$prefix
# Wine's own lines stay quiet; a crash ends the program instead of waiting
# in wine's debugger.
export WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d"
export VK_DRIVER_FILES="${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}"
"$wine" wineboot -i > /dev/null 2>&1
failed=0
for check in "${checks[@]}"; do
  status=0
  if [ "$check" = renderer_check ]; then
    # The Direct3D 12 renderer starts only where it can show a picture: on
    # the test stack, in a folder of its own with the test compiler.
    folder=$(mktemp -d -p "$prefix")
    cp build-windows/renderer_check.exe "$folder/"
    (
      eval "$(bash scripts/d3d12-test-stack.sh --env)"
      cp "$TARNWICK_TEST_COMPILER" "$folder/"
      cd "$folder" && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$TARNWICK_TEST_DLL_OVERRIDE" \
        timeout -k 10 300 "$wine" ./renderer_check.exe
    ) || status=$?
  else
    # Generous: CI machines may be slow, and wine starts each program.
    (cd build-windows && timeout -k 10 300 "$wine" "./$check.exe") || status=$?
  fi
  echo "windows-checks: $check status $status"
  [ "$status" -eq 0 ] || failed=1
done
# One test a process: the guest allocators, handle counters and data
# addresses are process-wide.
for binary in "${tests[@]}"; do
  passed=0
  names=$(cd build-windows && timeout -k 10 120 "$wine" "./$binary.exe" --gtest_list_tests |
    tr -d '\r' | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
  [ -n "$names" ] || { echo "windows-checks: $binary lists no tests"; failed=1; }
  for name in $names; do
    status=0
    (cd build-windows && timeout -k 10 300 "$wine" "./$binary.exe" --gtest_filter="$name" \
      > "$binary.last.log" 2>&1) || status=$?
    if [ "$status" -eq 0 ]; then
      passed=$((passed + 1))
    else
      echo "windows-checks: $binary $name status $status"
      tail -n 20 "build-windows/$binary.last.log"
      failed=1
    fi
  done
  echo "windows-checks: $binary $passed passed"
done
# The shell's sound output once more on a system without a sound device:
# wine without its sound drivers.
status=0
(cd build-windows && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv,wineoss.drv,winecoreaudio.drv=d" \
  timeout -k 10 300 "$wine" ./shell_check.exe --no-sound-device) || status=$?
echo "windows-checks: shell_check --no-sound-device status $status"
[ "$status" -eq 0 ] || failed=1
# The program as a player gets it (build-windows/Tarnwick), or as built.
program=build-windows
[ -x build-windows/Tarnwick/tarnwick.exe ] && program=build-windows/Tarnwick
bash scripts/windows-title-runs.sh "$program" build/tests/title/title_builder \
  build/tests/title/golden_compare || failed=1
# The Direct3D 12 renderer's pictures, on the title's whole runs.
bash scripts/windows-d3d12-pictures.sh "$program" build || failed=1
exit $failed
