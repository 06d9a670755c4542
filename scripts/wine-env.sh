# Sourced by the scripts that run Windows programs. After
#   . scripts/wine-env.sh && use_wine_build BUILD_DIR
# Wine runs with the prefix inside that build folder.
# For debugging (see docs/DEVELOPING.md):
#   VANTELIX_WINEDBG=1          Wine's debugger may run: a crash prints a backtrace
#                               (with names and lines in a Debug build), and
#                               winedbg can be started by hand
#   VANTELIX_WINEDEBUG=CHANNELS Wine's trace channels, e.g. +seh,+listview
use_wine_build() {
    build_dir=$(cd "$1" && pwd)
    export WINEPREFIX="$build_dir/wineprefix"
    export WINEARCH=win64
    export WINEDEBUG="${VANTELIX_WINEDEBUG:--all}"
    # The ANSI code page follows the locale: C.UTF-8 gives 1252, as on a Western Windows.
    export LC_ALL=C.UTF-8
    # No Mono or Gecko install, never a browser started by a test, and no
    # crash debugger: a crashing program ends at once with its one-line
    # message instead of holding the run for minutes.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d;winedbg.exe=d"
    if [ -n "${VANTELIX_WINEDBG:-}" ]; then
        export WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d"
    fi
}

# Creates the prefix once: no window manager decorations (each window would
# otherwise take seconds to destroy under Xvfb), the fonts the dialog asks for,
# and a crash debugger (when VANTELIX_WINEDBG lets it run) that prints its
# backtrace and ends instead of waiting in a dialog nobody sees.
ensure_wine_prefix() {
    if [ -f "$WINEPREFIX/.vantelix-ready-2" ]; then
        return
    fi
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    for key in Managed Decorated; do
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$key" /t REG_SZ /d N /f >/dev/null 2>&1
    done
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    wineserver -w
    touch "$WINEPREFIX/.vantelix-ready-2"
}

# Points Wine at the build's second prefix, for tests at another display
# scale, and makes it the first time.
ensure_dpi_prefix() {
    export WINEPREFIX="$build_dir/wineprefix-dpi"
    ensure_wine_prefix
}

# Points Wine at the build's second prefix, for tests at another display
# scale, made like the first the first time, and sets the DPI its programs
# take as they start (LogPixels). The prefix is the tests' own, so that a
# change of DPI never reaches the other tests. Call inside the X display.
use_dpi_prefix() {
    ensure_dpi_prefix
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# Starts the Wine server for a run inside an X display. A server started
# without a display would make window creation fail, so wait for any to end,
# then keep one server (with DISPLAY) for the whole run. The prefix's own
# background processes are started now, so that they do not inherit (and hold
# open) the output pipes of the first program run afterwards.
start_wine_session() {
    wineserver -w
    wineserver -p
    wineboot >/dev/null 2>&1 || true
}

end_wine_session() {
    wineserver -k || true
}
