#!/usr/bin/env bash
# The two pieces the Direct3D 12 renderer's pictures need under Debian 12's
# wine, for test runs only, made in build-windows/d3d12-test:
#   d3dcompiler_47.dll  our own D3DCompile (tests/tools/d3dcompiler_test)
#                       over the HLSL compiler of the vkd3d shader library
#                       that Debian trixie's wine source package bundles
#                       (wine 8's own compiler refuses most generated texts);
#   lavapipe            bookworm-backports' Mesa software Vulkan driver,
#                       unpacked, never installed (Debian 12's lacks
#                       descriptor indexing, without which wine's Direct3D 12
#                       drops every descriptor table and draws black).
# Both come by package name from Debian's archive through private apt
# configurations under that folder: the system's sources stay as they are,
# and nothing fetched is kept in the tree. A later run reuses what is made.
#
# The DLL belongs in a test run's folder beside a copy of tarnwick.exe, never
# in build-windows/Tarnwick (the folder a player copies).
#
# Usage: d3d12-test-stack.sh [--env]
#   prints what a run needs; with --env as shell lines to eval:
#     eval "$(bash scripts/d3d12-test-stack.sh --env)"
#   which sets VK_DRIVER_FILES, LD_LIBRARY_PATH, TARNWICK_TEST_COMPILER (the
#   DLL's path) and TARNWICK_TEST_DLL_OVERRIDE (for WINEDLLOVERRIDES).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows/d3d12-test
jobs="${CI_JOBS:-$(nproc)}"
mkdir -p "$out"
say() { echo "d3d12-test-stack: $*" >&2; }

# The archive the system's own packages come from.
archive=$(apt-cache policy 2> /dev/null |
  awk -v s="$(. /etc/os-release && echo "$VERSION_CODENAME")/main" '$3 == s { print $2; exit }')
archive=${archive:-http://deb.debian.org/debian}

# private_apt NAME LINE: apt options for a configuration of its own under
# $out/apt-NAME with that one sources line, its lists fetched.
private_apt() {
  local apt=$out/apt-$1
  mkdir -p "$apt/lists/partial" "$apt/parts" "$apt/cache/archives/partial"
  echo "$2" > "$apt/sources.list"
  apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root"
    -qq)
  apt-get "${apt_options[@]}" update
}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# The compiler. Only the shader library and the two list headers it uses
# are taken out of the source package.
vkd3d=$out/src/libs/vkd3d
if [ ! -f "$out/src/.unpacked" ]; then
  for tool in bison flex x86_64-w64-mingw32-gcc-posix; do
    command -v "$tool" > /dev/null ||
      { say "$tool missing (scripts/install-deps.sh installs it)"; exit 1; }
  done
  say "fetching trixie's wine source package"
  private_apt trixie-src "deb-src [signed-by=$keyring] $archive trixie main"
  mkdir -p "$out/fetched"
  (cd "$out/fetched" && apt-get "${apt_options[@]}" source --download-only --only-source wine)
  tarball=$(ls "$out"/fetched/wine_*.orig.tar.* | head -n 1)
  rm -rf "$out/src"
  mkdir -p "$out/src"
  tar -xf "$tarball" -C "$out/src" --strip-components=1 --wildcards "*/libs/vkd3d/*" \
    "*/include/wine/list.h" "*/include/wine/rbtree.h"
  grep -h PACKAGE_STRING "$vkd3d/config.h" | sed 's/.*"\(.*\)"/d3d12-test-stack: \1/' >&2
  touch "$out/src/.unpacked"
fi
launcher=()
command -v ccache > /dev/null &&
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
if ! {
  cmake -S tests/tools/d3dcompiler_test -B "$out/compiler" -G Ninja \
    --toolchain "$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DVKD3D_SOURCE="$vkd3d" -DWINE_INCLUDE="$out/src/include" "${launcher[@]}" &&
    cmake --build "$out/compiler" -j "$jobs"
} > "$out/compiler.log" 2>&1; then
  tail -n 40 "$out/compiler.log" >&2
  say "the compiler DLL failed to build (log: $out/compiler.log)"
  exit 1
fi
dll=$out/compiler/d3dcompiler_47.dll

# The software Vulkan driver and the libdrm it needs, unpacked.
lavapipe=$out/lavapipe
if [ ! -f "$lavapipe/.unpacked" ]; then
  say "fetching bookworm-backports' lavapipe"
  private_apt backports "deb [signed-by=$keyring] $archive bookworm-backports main"
  rm -rf "$lavapipe"
  mkdir -p "$lavapipe/debs"
  (cd "$lavapipe/debs" && apt-get "${apt_options[@]}" download \
    mesa-vulkan-drivers/bookworm-backports libdrm2/bookworm-backports \
    libdrm-amdgpu1/bookworm-backports)
  for deb in "$lavapipe"/debs/*.deb; do
    dpkg-deb -f "$deb" Package Version | paste -sd' ' | sed 's/^/d3d12-test-stack: /' >&2
    dpkg -x "$deb" "$lavapipe/root"
  done
  touch "$lavapipe/.unpacked"
fi
libs=$lavapipe/root/usr/lib/x86_64-linux-gnu
# The driver's manifest, naming the unpacked library by its full path.
sed "s|\"library_path\": *\"[^\"]*\"|\"library_path\": \"$libs/libvulkan_lvp.so\"|" \
  "$lavapipe/root/usr/share/vulkan/icd.d/lvp_icd.json" > "$lavapipe/lvp_icd.json"

if [ "${1:-}" = "--env" ]; then
  printf 'export VK_DRIVER_FILES=%q\n' "$lavapipe/lvp_icd.json"
  printf 'export LD_LIBRARY_PATH=%q\n' "$libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  printf 'export TARNWICK_TEST_COMPILER=%q\n' "$dll"
  printf 'export TARNWICK_TEST_DLL_OVERRIDE=%q\n' "d3dcompiler_47=n"
else
  cat << EOF
A Direct3D 12 run under wine with this stack needs:
  VK_DRIVER_FILES=$lavapipe/lvp_icd.json
  LD_LIBRARY_PATH=$libs
  WINEDLLOVERRIDES=d3dcompiler_47=n   (with any others, separated by ';')
and $dll
copied beside a copy of tarnwick.exe in the run's own folder (never into
build-windows/Tarnwick). D3DCOMPILER_TEST_LOG=<file> has the DLL log each
compile, one line each.
EOF
fi
