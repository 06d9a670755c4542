#!/bin/sh
# Runs dialog tests of a cross build at one display scale: in a Wine prefix
# of their own, BUILD_DIR/wineprefix-dpi (made the first time, about 15 s,
# by wine-test.sh before ctest starts, or here),
# whose LogPixels is set to DPI before the tests start, and in a virtual X
# display of their own, large enough for the window at 200 %. The tests learn
# the DPI they must find from VANTELIX_TEST_DPI. ctest runs it for 96, 144
# and 192 DPI; by hand, after a build:
#   scripts/wine-dpi-test.sh build-win 144 'Scale.*'
# A fourth argument names another test program of the build (default
# ui_tests), as for the spectrum window's tests:
#   scripts/wine-dpi-test.sh build-win 192 'SpectraScale.*' spectra_tests
# Usage: wine-dpi-test.sh BUILD_DIR DPI GTEST_FILTER [TEST_PROGRAM]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
tests=${4:-ui_tests}
if [ $# -lt 3 ] || [ $# -gt 4 ] || [ ! -f "$1/bin/$tests.exe" ]; then
    echo "usage: wine-dpi-test.sh BUILD_DIR DPI GTEST_FILTER [TEST_PROGRAM] (a built cross build)" >&2
    exit 2
fi
case "$2" in
    ''|*[!0-9]*) echo "wine-dpi-test.sh: DPI must be a number, not '$2'" >&2; exit 2 ;;
esac
if [ -z "${VANTELIX_DPI_DISPLAY:-}" ]; then
    VANTELIX_DPI_DISPLAY=1 exec xvfb-run -a -s "-screen 0 3840x2160x24 -nolisten tcp" "$0" "$@"
fi
. "$top/scripts/wine-env.sh"
use_wine_build "$1"
use_dpi_prefix "$2"
start_wine_session
trap end_wine_session EXIT
# A folder of their own: the tests write Vantelix.bin where they run.
folder="$build_dir/tests/windows/dpi$2"
mkdir -p "$folder"
cd "$folder"
VANTELIX_TEST_DPI=$2 wine "$build_dir/bin/$tests.exe" --gtest_filter="$3"
