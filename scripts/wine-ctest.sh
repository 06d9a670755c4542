#!/bin/sh
# Runs a Windows build's tests under Wine; called inside xvfb-run by
# wine-test.sh. Usage: wine-ctest.sh BUILD_DIR [CTEST ARGUMENTS...]
set -eu
. "$(dirname "$0")/wine-env.sh"
use_wine_build "$1"
shift
start_wine_session
status=0
ctest --test-dir "$build_dir" --output-on-failure -j2 "$@" || status=$?
end_wine_session
exit $status
