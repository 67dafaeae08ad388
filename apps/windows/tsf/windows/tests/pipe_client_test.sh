#!/bin/sh
# The cross-built named-pipe client test program, run in a private Wine
# prefix. $1 is the DLL (for the skip check), $2 the test program.
. "$(dirname "$0")/wine_fixture.sh"
[ -f "$2" ] || skip "the Windows test program is not built"
run_wine "$2"
