#!/bin/sh
# Builds what changed in a cross build, then runs its tests under Wine in a
# virtual X server.
# Usage: wine-test.sh BUILD_DIR [CTEST ARGUMENTS...]
#   wine-test.sh build-win                      every test of the build
#   wine-test.sh build-win -R 'Resources\.'     the tests whose names match
# Creates the build's two Wine prefixes the first time (about 15 s each).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ ! -f "$1/CTestTestfile.cmake" ]; then
    echo "usage: wine-test.sh BUILD_DIR [CTEST ARGUMENTS...] (a configured cross build)" >&2
    exit 2
fi
cmake --build "$1"
(. "$top/scripts/wine-env.sh" && use_wine_build "$1" && ensure_wine_prefix)
# The prefix of the tests at other display scales too, so that making it
# (slow on a busy machine) never counts against a test's time limit.
(. "$top/scripts/wine-env.sh" && use_wine_build "$1" && ensure_dpi_prefix)
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$top/scripts/wine-ctest.sh" "$@"
