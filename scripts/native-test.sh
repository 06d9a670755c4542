#!/bin/sh
# The quick loop: checks the formatting (as CI does, about 2 s), configures
# the native tree the first time, builds what changed and runs its tests
# through ctest; ctest arguments narrow them. The native tests include the
# docs' examples and a replay of every fuzz target's seeds. A file that is
# not formatted fails the loop after the tests have run.
#   native-test.sh                        every native test
#   native-test.sh -R 'DatabaseCorpus\.'  the tests whose names match
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-native
formatted=true
"$top/scripts/check-format.sh" || formatted=false
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTELIX_WERROR=ON >/dev/null
fi
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 "$@"
if ! $formatted; then
    echo "native-test.sh: the tests ran, but the formatting check failed (above)" >&2
    exit 1
fi
