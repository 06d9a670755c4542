#!/bin/sh
# Builds Vantelix and runs it on the bundled demonstration data. With an X
# display the window opens for you; without one the program runs in a virtual
# display, performs one search (284.2 +- 2, Enter) and saves a screenshot.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh" imagemagick xdotool
"$top/scripts/build.sh" "$top/build-native" "$top/build-win"
(. "$top/scripts/wine-env.sh" && use_wine_build "$top/build-win" && ensure_wine_prefix)
if [ -n "${DISPLAY:-}" ]; then
    . "$top/scripts/wine-env.sh" && use_wine_build "$top/build-win"
    cd "$top/build-win/bin"
    exec wine Vantelix.exe
fi
shot="$top/build-win/vantelix-demo.png"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$top/scripts/screenshot.sh" "$top/build-win" "$shot"
echo "No display here: ran one search in a virtual display; screenshot saved to $shot"
