#!/bin/sh
# regsvr32 and regsvr32 /u of the text-service DLL in a private Wine prefix,
# with the registry read back through Wine's own reg tool.
. "$(dirname "$0")/wine_fixture.sh"

mkdir -p "$work/install"
cp "$dll" "$work/install/veltrana_tsf.dll"
dll_win="Z:$(printf "%s\n" "$work/install/veltrana_tsf.dll" | tr / '\\')"
icon="$work/install/veltrana.ico"
icon_win="Z:$(printf "%s\n" "$icon" | tr / '\\')"

clsid='{4FDCA82D-E923-49BF-9E75-BB906B93B8BB}'
profile='{8119F8E0-CF81-423B-9189-C0D7374324B3}'
class_key="HKCR\\CLSID\\$clsid"
tip_key="HKLM\\Software\\Microsoft\\CTF\\TIP\\$clsid"

# The key as UTF-8 text of a .reg file, or nothing when it is absent.
export_key() {
    rm -f "$work/export.reg"
    run_wine reg export "$1" "Z:$(printf "%s\n" "$work/export.reg" | tr / '\\')" /y >/dev/null 2>&1 || return 1
    iconv -f UTF-16LE -t UTF-8 "$work/export.reg" | tr -d '\r\357\273\277'
}

expect_line() {  # text, exact line, what
    printf '%s\n' "$1" | grep -qxF -- "$2" || fail "$3: no line $2"
}

check_registered() {  # when
    classes=$(export_key "$class_key") || { fail "$1: $class_key is missing"; return; }
    expect_line "$classes" '@="岚栖"' "$1: class description"
    expect_line "$classes" "[HKEY_CLASSES_ROOT\\CLSID\\$clsid\\InprocServer32]" "$1: server key"
    expect_line "$classes" "@=\"$(printf "%s\n" "$dll_win" | sed 's/\\/\\\\/g')\"" "$1: server path"
    expect_line "$classes" '"ThreadingModel"="Apartment"' "$1: threading model"

    tip=$(export_key "$tip_key") || { fail "$1: $tip_key is missing"; return; }
    tip_root="[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CTF\\TIP\\$clsid"
    expect_line "$tip" "$tip_root\\LanguageProfile\\0x00000804\\$profile]" "$1: profile"
    expect_line "$tip" '"Description"="岚栖"' "$1: profile description"
    expect_line "$tip" "\"IconFile\"=\"$(printf "%s\n" "$icon_win" | sed 's/\\/\\\\/g')\"" "$1: icon file"
    # The eight categories, each linked both ways.
    for category in \
        '{34745C63-B2F0-4784-8B67-5E12C8701A31}' '{49D2F9CE-1F5E-11D7-A6D3-00065B84435C}' \
        '{49D2F9CF-1F5E-11D7-A6D3-00065B84435C}' '{364215D9-75BC-11D7-A6EF-00065B84435C}' \
        '{CCF05DD7-4A87-11D7-A6E2-00065B84435C}' '{13A016DF-560B-46CD-947A-4C3AF1E0E35D}' \
        '{25504FB4-7BAB-4BC1-9C69-CF81890F0EF5}' '{046B8C80-1647-40F7-9B21-B93B81AABC1B}'; do
        expect_line "$tip" "$tip_root\\Category\\Item\\$clsid\\$category]" "$1: category $category"
        expect_line "$tip" "$tip_root\\Category\\Category\\$category\\$clsid]" "$1: category $category"
    done
    [ "$(head -c 4 "$icon" | od -An -tx1 | tr -d ' \n')" = "00000100" ] ||
        fail "$1: $icon is not an icon file"
}

check_unregistered() {  # when
    run_wine reg query "$class_key" >/dev/null 2>&1 && fail "$1: $class_key is left"
    run_wine reg query "$tip_key" >/dev/null 2>&1 && fail "$1: $tip_key is left"
    [ -e "$icon" ] && fail "$1: $icon is left"
}

run_wine regsvr32 /s "$dll_win" || fail "regsvr32 failed"
check_registered "after registering"

# Registering again overwrites the same keys.
run_wine regsvr32 /s "$dll_win" || fail "a second regsvr32 failed"
check_registered "after registering twice"

run_wine regsvr32 /u /s "$dll_win" || fail "regsvr32 /u failed"
check_unregistered "after unregistering"

# Nothing registered is nothing to fail at.
run_wine regsvr32 /u /s "$dll_win" || fail "regsvr32 /u with nothing registered failed"

# A step that fails is reported, and the others are still done.
run_wine regsvr32 /s "$dll_win" || fail "regsvr32 before the failing removal failed"
rm -f "$icon"
mkdir "$icon"
if run_wine regsvr32 /u /s "$dll_win"; then
    fail "regsvr32 /u reported success though the icon file could not be removed"
fi
rmdir "$icon"
check_unregistered "after a failing unregistration"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "registration under Wine: all checks passed"
