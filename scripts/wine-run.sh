#!/bin/sh
# Runs one command with a Windows build's Wine prefix and settings, inside a
# virtual X server, from the current folder: a test program by hand, or under
# winedbg. Usage: wine-run.sh BUILD_DIR COMMAND [ARGUMENTS...]
#   (cd build-win-debug/tests/windows &&
#    ../../../scripts/wine-run.sh ../.. winedbg ../../bin/ui_tests.exe --gtest_filter='Details.*')
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
    echo "usage: wine-run.sh BUILD_DIR COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
if [ -z "${VANTELIX_IN_DISPLAY:-}" ]; then
    (. "$top/scripts/wine-env.sh" && use_wine_build "$1" && ensure_wine_prefix)
    VANTELIX_IN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
. "$top/scripts/wine-env.sh"
use_wine_build "$1"
shift
start_wine_session
status=0
"$@" || status=$?
end_wine_session
exit $status
