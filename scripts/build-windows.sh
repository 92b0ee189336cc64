#!/usr/bin/env bash
# Cross-builds the Windows tree with Debian's MinGW-w64 (cmake/mingw-w64.cmake)
# into build-windows. The libraries Debian has no Windows builds of (SDL2,
# Dear ImGui with its Win32, Direct3D 12 and Vulkan back ends, glslang) are
# made first from Debian's own source packages, as static libraries: apt is
# given a private configuration in build-windows/deps/apt (a deb-src entry
# for the archive this machine already uses), so the system's sources stay as
# they are, and the fetched sources stay in build-windows/deps/src. Each
# library is built once; a later run reuses it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
deps=$out/deps
prefix=$deps/prefix
jobs="${CI_JOBS:-$(nproc)}"
toolchain=$root/cmake/mingw-w64.cmake
# Paths relative to the checkout, so every clone shares one compiler cache,
# which serves the cross compiler too. The objects carry debug information,
# for which the cache would otherwise count the build folder's own path as
# part of every compile: a clone elsewhere would then compile everything
# again.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=1
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The source packages, named as Debian names them (each unpacks to a folder
# of its name, a dash and its version). GoogleTest is for the unit tests
# built for Windows.
sources=(libsdl2 imgui glslang googletest)

# fetch_sources NAME...: fetches those source packages.
fetch_sources() {
  local apt=$deps/apt
  mkdir -p "$apt/lists/partial" "$apt/parts" "$apt/cache/archives/partial" "$deps/src"
  # The same archive and release as the system's own sources.
  local suite archive
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  archive=$(apt-cache policy | awk -v s="$suite/main" '$3 == s { print $2; exit }')
  printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
    "${archive:-http://deb.debian.org/debian}" "$suite" > "$apt/sources.list"
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root"
    -qq)
  apt-get "${options[@]}" update
  (cd "$deps/src" && apt-get "${options[@]}" source --only-source "$@")
}

# The unpacked folder of a source package (its name, a dash, its version).
source_dir() {
  local found
  found=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | sort | tail -n 1)
  [ -n "$found" ] || { echo "build-windows: no source of $1 in $deps/src" >&2; exit 1; }
  echo "$found"
}

# cmake_dependency NAME SOURCE [OPTIONS...]: configures, builds and installs
# one library into $prefix, once for each set of options (a changed option
# builds it again).
cmake_dependency() {
  local name=$1 src=$2
  shift 2
  local done
  done=$deps/$name.$(printf '%s\n' "$@" | md5sum | cut -c1-8).done
  [ -f "$done" ] && return
  echo "build-windows: building $name (log: $deps/$name.log)"
  if ! {
    cmake -S "$src" -B "$deps/build/$name" -G Ninja --toolchain "$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
      "${launcher[@]}" "$@" &&
      cmake --build "$deps/build/$name" -j "$jobs" &&
      cmake --install "$deps/build/$name"
  } > "$deps/$name.log" 2>&1; then
    tail -n 40 "$deps/$name.log" >&2
    echo "build-windows: $name failed" >&2
    exit 1
  fi
  touch "$done"
}

# Only the packages not fetched yet.
missing=()
for name in "${sources[@]}"; do
  find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$name-*" 2> /dev/null | grep -q . ||
    missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] || fetch_sources "${missing[@]}"

cmake_dependency sdl2 "$(source_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
# glslang without its optimiser (SPIRV-Tools). Its programs' folder is built
# for the default resource limits the shader compiler uses.
cmake_dependency glslang "$(source_dir glslang)" -DENABLE_OPT=OFF -DBUILD_EXTERNAL=OFF \
  -DENABLE_GLSLANG_BINARIES=ON -DENABLE_CTEST=OFF -DENABLE_PCH=OFF

# GoogleTest and GoogleMock, as static libraries.
cmake_dependency googletest "$(source_dir googletest)" -Dgtest_disable_pthreads=OFF

# Dear ImGui has no build of its own: the Windows tree compiles its core and
# back ends from this folder.
imgui=$(source_dir imgui)

# The release's digest, as the Linux build's setting of the same name: given
# in the environment (TARNWICK_IMAGE_SHA1=<40 hex digits>), it is kept in the
# build folder's cache for later runs; set to nothing, it is cleared.
digest=()
if [ -n "${TARNWICK_IMAGE_SHA1+set}" ]; then digest=(-DTARNWICK_IMAGE_SHA1="$TARNWICK_IMAGE_SHA1"); fi
cmake -S cmake/windows -B "$out" -G Ninja --toolchain "$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WIN_DEPS="$prefix" -DTARNWICK_IMGUI_SOURCE="$imgui" \
  "${digest[@]}"
cmake --build "$out" -j "$jobs" "$@"

# The folder a Windows player copies as it is: the player's README (made
# from docs/windows-README.md with Windows' line ends by the build), the program
# without its debug information, and beside it every library it loads that
# Windows itself does not have (with the compiler's run-time libraries linked
# in, there are none so far). The debug information stays in the build
# folder (tarnwick.exe.debug, which the stripped program names by a debug
# link), for a debugger reading a player's crash dump.
layout() {
  local folder=$out/Tarnwick
  rm -rf "$folder"
  mkdir -p "$folder"
  x86_64-w64-mingw32-objcopy --only-keep-debug "$out/tarnwick.exe" "$out/tarnwick.exe.debug"
  (cd "$out" && x86_64-w64-mingw32-objcopy --strip-debug --add-gnu-debuglink=tarnwick.exe.debug \
    tarnwick.exe "$folder/tarnwick.exe")
  cp "$out/README.md" "$folder/"
  local dll found
  for dll in $(x86_64-w64-mingw32-objdump -p "$out/tarnwick.exe" | awk '/DLL Name:/ { print $3 }'); do
    found=$(find "$prefix" /usr/x86_64-w64-mingw32/lib /usr/lib/gcc/x86_64-w64-mingw32 \
      -iname "$dll" -print -quit 2> /dev/null || true)
    if [ -n "$found" ]; then cp "$found" "$folder/"; fi
  done
  echo "build-windows: $folder"
}
if [ $# -eq 0 ]; then layout; fi
