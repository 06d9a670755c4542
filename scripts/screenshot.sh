#!/bin/sh
# Inside an X display: starts Vantelix.exe on the demonstration data, types
# an energy and a tolerance, presses Enter, selects the first result and saves
# a screenshot. With a DPI (144 for 150 %, 192 for 200 %) the program runs in
# the build's prefix for other display scales, set to that DPI; the display
# must be large enough for the window (150 %: about 960 x 480).
# Usage: screenshot.sh BUILD_DIR OUTPUT.png [DPI]
set -eu
. "$(dirname "$0")/wine-env.sh"
use_wine_build "$1"
if [ -n "${3:-}" ]; then
    use_dpi_prefix "$3"
fi
# The window title carries the version of project(VERSION).
. "$build_dir/vantelix-version.sh"
output=$2
start_wine_session
cd "$build_dir/bin"
wine Vantelix.exe &
program=$!
window=""
for _ in $(seq 1 100); do
    window=$(xdotool search --name "^$VANTELIX_WINDOW_TITLE\$" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "the Vantelix window did not appear" >&2
    end_wine_session
    exit 1
fi
sleep 1
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# The energy field has the focus at start: type, Tab to the tolerance, Enter.
xdotool key --window "$window" ctrl+a
xdotool type --delay 60 "284.2"
xdotool key Tab
xdotool key ctrl+a
xdotool type --delay 60 "2"
xdotool key Return
sleep 1
# Select the first result row: Tab past the element box and Find into the list.
xdotool key Tab Tab Tab Down
sleep 1
/usr/bin/import -window root "$output"
# Keep the window alone: the rest of the virtual screen is plain black.
/usr/bin/convert "$output" -trim +repage "$output"
xdotool key Escape
wait $program || true
end_wine_session
