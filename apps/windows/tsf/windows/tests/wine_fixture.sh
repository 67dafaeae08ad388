# Sourced by the Wine tests: a private Wine prefix that lives as long as the
# test, with every Wine program bounded in time. Exits 77 (skipped) with the
# reason when Wine or the DLL is missing.

skip() {
    echo "SKIPPED: $*"
    exit 77
}

dll="$1"
if [ -z "$dll" ] || [ ! -f "$dll" ]; then
    skip "the Windows text-service DLL is not built (mingw-w64 is not installed)"
fi
wine=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
    if command -v "$candidate" >/dev/null 2>&1; then
        wine=$(command -v "$candidate")
        break
    fi
done
[ -n "$wine" ] || skip "wine64 is not installed"
wineserver=""
for candidate in wineserver /usr/lib/wine/wineserver; do
    if command -v "$candidate" >/dev/null 2>&1; then
        wineserver=$(command -v "$candidate")
        break
    fi
done
[ -n "$wineserver" ] || skip "wineserver is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrana-wine.XXXXXX")
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

cleanup() {
    timeout 10 "$wineserver" -k >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
# A test stopped by its time limit ends by a signal, which skips the exit
# trap: turn the signal into an exit so the prefix (hundreds of MB) goes.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

run_wine() {
    timeout 60 "$wine" "$@"
}

timeout 120 "$wine" wineboot -i >/dev/null 2>&1 || skip "wineboot could not make a Wine prefix"
