#!/bin/sh
# Runs the Windows build's tests under Wine; called inside xvfb-run by
# run-tests.sh. Usage: wine-ctest.sh BUILD_DIR
set -eu
. "$(dirname "$0")/wine-env.sh"
use_wine_build "$1"
# A server started without a display would make window creation fail, so
# wait for any to end, then keep one server (with DISPLAY) for all tests.
wineserver -w
wineserver -p
# Start the prefix's own background processes now, so that they do not
# inherit (and hold open) the output pipes of the first test run by ctest.
wineboot >/dev/null 2>&1 || true
status=0
ctest --test-dir "$build_dir" --output-on-failure -j2 || status=$?
wineserver -k || true
exit $status
