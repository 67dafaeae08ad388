#!/bin/sh
# The text service created through COM from the registered DLL and driven
# by the cross-built test program, which stands as veltrana-server.exe beside
# the DLL (the DLL accepts only that program as the pipe's server). $1 is the
# DLL, $2 the test program.
. "$(dirname "$0")/wine_fixture.sh"
[ -f "$2" ] || skip "the Windows test program is not built"

mkdir -p "$work/install"
cp "$dll" "$work/install/veltrana_tsf.dll"
cp "$2" "$work/install/veltrana-server.exe"
dll_win="Z:$(printf "%s\n" "$work/install/veltrana_tsf.dll" | tr / '\\')"
run_wine regsvr32 /s "$dll_win" >/dev/null 2>&1 || { echo "FAIL: regsvr32 of the DLL"; exit 1; }
run_wine "$work/install/veltrana-server.exe"
rc=$?
# What the text service logged, to read a failure by.
[ "$rc" -eq 0 ] || find "$WINEPREFIX/drive_c/users" -name "tsf*.log" -exec cat {} \;
exit "$rc"
