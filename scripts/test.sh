#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Paths relative to the checkout, so every clone shares one compiler cache.
# The objects carry debug information, for which the cache would otherwise
# count the build folder's own path as part of every compile: a clone
# elsewhere would then compile everything again.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "${CI_JOBS:-$(nproc)}"
# The Windows tree, built with the cross compiler (and the libraries it needs,
# from Debian's source packages): the programs that check the Direct3D 12
# renderer, the Win32 platform layer and the routines' linking. The whole
# Windows program (a second build of every game routine) is made by CI's
# stage of its own, scripts/windows-checks.sh, inside CI's time budget; it
# is `bash scripts/build-windows.sh` with no arguments. Any error fails the
# command.
bash scripts/build-windows.sh --target platform_seam_check renderer_check routine_link_check
# Headless runs: no screen, no sound card.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export VK_DRIVER_FILES="${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}"
cd build
ctest --output-on-failure -j "${CI_JOBS:-$(nproc)}" --timeout 300
