#!/bin/sh
# The quick loop: configures the native tree the first time, builds what
# changed and runs its tests through ctest; ctest arguments narrow them.
#   native-test.sh                        every native test
#   native-test.sh -R 'DatabaseCorpus\.'  the tests whose names match
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-native
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTELIX_WERROR=ON >/dev/null
fi
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 "$@"
