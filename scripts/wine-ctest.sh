#!/bin/sh
# Runs the Windows build's tests under Wine; called inside xvfb-run by
# run-tests.sh. Usage: wine-ctest.sh BUILD_DIR
set -eu
. "$(dirname "$0")/wine-env.sh"
use_wine_build "$1"
start_wine_session
status=0
ctest --test-dir "$build_dir" --output-on-failure -j2 || status=$?
end_wine_session
exit $status
