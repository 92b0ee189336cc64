#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Paths relative to the checkout, so every clone shares one compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "${CI_JOBS:-$(nproc)}"
# The Windows program, built with the cross compiler (and the libraries it
# needs, from Debian's source packages) and laid out in
# build-windows/Tarnwick, with its checking programs and unit tests; CI runs
# them under wine in a stage of its own (scripts/windows-checks.sh). Any
# error fails the command.
bash scripts/build-windows.sh
# Headless runs: no screen, no sound card.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export VK_DRIVER_FILES="${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}"
cd build
ctest --output-on-failure -j "${CI_JOBS:-$(nproc)}" --timeout 300
