#!/bin/sh
# Builds the native tree (tools, portable tests) and the Windows tree
# (Vantelix.exe, its tests, the tools as .exe) side by side.
# Usage: build.sh [native build dir] [windows build dir]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$top/build-native}
windows=${2:-$top/build-win}
# Warnings are errors here as in CI, so that a warning never passes a quick
# loop and fails CI; the quick loops use the same setting and never flip it.
werror=-DVANTELIX_WERROR=ON
cmake -S "$top" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release $werror >/dev/null
cmake --build "$native"
cmake -S "$top" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DVANTELIX_HOST_PACK="$native/bin/vantelix-pack" $werror >/dev/null
cmake --build "$windows"
