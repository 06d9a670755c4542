#!/bin/sh
# Inside an X display: starts VantelixSpectra.exe on a real survey of
# tests/data/scans with the demonstration data, selects a peak from the
# keyboard as a user would (Alt+P to the peaks list, then its energy typed),
# and saves a screenshot of the window alone. With a DPI (144 for 150 %) the
# program runs in the build's prefix for other display scales, set to that
# DPI; the display must be large enough for the window (150 %: about
# 1560 x 1110).
# Usage: spectra-screenshot.sh BUILD_DIR OUTPUT.png [DPI [SURVEY [PEAK_EV]]]
#   xvfb-run -a -s "-screen 0 1280x900x24" scripts/spectra-screenshot.sh build-win docs/spectrum-window.png
#   xvfb-run -a -s "-screen 0 1800x1300x24" scripts/spectra-screenshot.sh build-win docs/spectrum-window-150.png 144
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/wine-env.sh"
use_wine_build "$1"
output=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
if [ -n "${3:-}" ]; then
    use_dpi_prefix "$3"
fi
survey=${4:-perovskite-control-wide.vms}
peak=${5:-619.56}
start_wine_session
cd "$build_dir/bin"
wine VantelixSpectra.exe "$(winepath -w "$top/tests/data/scans/$survey")" &
program=$!
window=""
for _ in $(seq 1 100); do
    window=$(xdotool search --name "^$survey .* Vantelix Spectra\$" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "the Vantelix Spectra window did not appear" >&2
    end_wine_session
    exit 1
fi
sleep 1
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# Alt+P moves to the peaks list, whose type-ahead selects the peak.
xdotool key alt+p
sleep 0.3
xdotool type --delay 80 "$peak"
sleep 1
# The pointer over the plot, so that the status bar shows what is under it.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH * 2 / 5)) $((HEIGHT * 2 / 5))
sleep 1
/usr/bin/import -window root "$output"
# Keep the window alone: the rest of the virtual screen is plain black.
/usr/bin/convert "$output" -trim +repage "$output"
xdotool key Escape
wait $program || true
end_wine_session
