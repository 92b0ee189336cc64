#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: packages already present are left alone. Runs as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  clang libclang-rt-14-dev
  libsdl2-dev libvulkan-dev mesa-vulkan-drivers vulkan-tools
  libshaderc-dev glslang-tools glslang-dev spirv-tools
  libfaudio-dev libtomlplusplus-dev libimgui-dev libstb-dev
  xvfb xauth vulkan-validationlayers
  # Real key presses and focus changes in the whole runs' windows.
  xdotool
  # Message boxes: on an X desktop SDL draws them itself with the X core
  # fonts; on Wayland it shows them through zenity.
  zenity xfonts-base
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix
  # apt-get source unpacks the Windows build's libraries with dpkg-source.
  dpkg-dev
  # The Windows programs run under wine in CI (scripts/windows-checks.sh).
  wine64
  # The test-only shader compiler for the Direct3D 12 runs under wine
  # (scripts/d3d12-test-stack.sh) generates its grammars' parsers.
  bison flex
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
