#!/bin/sh
# The DLL's exports, class factory and display-attribute objects, checked by
# the cross-built test program with the DLL beside it in a private Wine
# prefix. $1 is the DLL, $2 the test program.
. "$(dirname "$0")/wine_fixture.sh"
[ -f "$2" ] || skip "the Windows test program is not built"

mkdir -p "$work/install"
cp "$dll" "$work/install/veltrana_tsf.dll"
cp "$2" "$work/install/veltrana-tsf-com-test.exe"
run_wine "$work/install/veltrana-tsf-com-test.exe"
