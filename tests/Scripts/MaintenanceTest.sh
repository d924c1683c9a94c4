#!/usr/bin/env bash
# The maintenance switches of the built program end to end, in a prefix of their own (a copy of the
# tree's prefix under the build folder): "/uninstallfull" erases the configuration and the program's
# key but never follows a Unix link out of the log folder; "/update" with the installed library held
# schedules the checked copy, and a restart of the prefix puts it in place.
# MaintenanceTest.sh <build tree> <update-fixture folder>
set -uo pipefail
tree=$(cd "$1" && pwd)
fixture=$(cd "$2" && pwd)
source "$(dirname "$0")/../../scripts/env.sh"
work="$tree/maint-e2e"
export WINEPREFIX="$work/wine"
fail() { echo "FAIL: $*"; WINEPREFIX="$work/wine" wineserver -k 2>/dev/null; exit 1; }
qz_inside_build "$tree" || { echo "FAIL: $tree is not inside the build folder"; exit 1; }
[ -d "$work/wine" ] && WINEPREFIX="$work/wine" wineserver -k 2>/dev/null
rm -rf "$work"
mkdir -p "$work"
# Other tests keep working in the tree's prefix meanwhile: their temporary files come and go while
# it is copied, so those folders stay behind and a file that vanishes mid-copy is no failure (tar
# answers 1 for that); the registry files must arrive.
mkdir -p "$work/wine"
tar -C "$QZ_WINEPREFIX" --exclude='./drive_c/users/*/Temp/*' --exclude='./drive_c/windows/temp/*' \
    --ignore-failed-read --warning=no-file-changed --warning=no-file-removed --warning=no-file-ignored -cf - . |
    tar -C "$work/wine" -xf -
status=("${PIPESTATUS[@]}")
{ [ "${status[0]}" -le 1 ] && [ "${status[1]}" -eq 0 ]; } || fail "cannot copy the prefix (tar ${status[*]})"
for f in system.reg user.reg userdef.reg; do [ -s "$work/wine/$f" ] || fail "the prefix copy lacks $f"; done
rm -f "$work/wine"/.update-timestamp.lock
w() { /usr/lib/wine/wine64 "$@"; }
export WINELOADER=/usr/lib/wine/wine64
c="$work/wine/drive_c"
reg_has() { w reg query "$1" ${2:+/v "$2"} >/dev/null 2>&1; }
# Polls (at most 20 s) until the file exists.
wait_for() { local i; for i in $(seq 400); do [ -e "$1" ] && return 0; sleep 0.05; done; return 1; }

mkdir -p "$c/qz" "$c/qzdata/Log" "$c/qzdata/Zivuvuru configuration" "$work/outside"
cp "$tree/QuorvelleZivuvuru.exe" "$tree/tests/FileHolder.exe" "$c/qz/"
echo keep >"$work/outside/keep.txt"
echo x >"$c/qzdata/Zivuvuru configuration/x.ini"
ln -s "$work/outside" "$c/qzdata/Log/outward"
w reg add 'HKCU\Software\VantrelTools\Ombrelay' /v SaveDir /d 'C:\qzdata' /f >/dev/null 2>&1
# A copied install state of "uninstalled" would make "/uninstallfull" a repeated run that does nothing.
w reg delete 'HKCU\Software\Classes\VantrelTools.Install' /f >/dev/null 2>&1
w reg add 'HKCU\Software\VantrelTools\Ombrelay\Zivuvuru' /v Probe /d 1 /f >/dev/null 2>&1
reg_has 'HKCU\Software\VantrelTools\Ombrelay\Zivuvuru' || fail "the program key was not made"

# "/uninstallfull": the link's target survives; the configuration and the key go. The link itself
# resists deletion under Wine, so the data folder (and exit code 1) may stay.
w 'C:\qz\QuorvelleZivuvuru.exe' /uninstallfull
code=$?
[ "$code" = 0 ] || [ "$code" = 1 ] || fail "/uninstallfull exit code $code"
[ "$(cat "$work/outside/keep.txt" 2>/dev/null)" = keep ] || fail "the link's target was emptied"
[ ! -e "$c/qzdata/Zivuvuru configuration" ] || fail "the configuration folder stays"
reg_has 'HKCU\Software\VantrelTools\Ombrelay\Zivuvuru' && fail "the program key stays"

# "/update" while another process holds the library: the checked copy is scheduled.
cp "$fixture/UpdateFixtureA.dll" "$c/qz/Ostrevan64.dll"
cp "$fixture/UpdateFixtureB.dll" "$c/qz/Ostrevan64.dll_new"
w 'C:\qz\FileHolder.exe' 'C:\qz\Ostrevan64.dll' 'C:\qz\held' 'C:\qz\release' &
holder=$!
wait_for "$c/qz/held" || fail "the holder did not start"
w 'C:\qz\QuorvelleZivuvuru.exe' /update
code=$?
touch "$c/qz/release"
wait $holder
[ "$code" = 0 ] || fail "/update exit code $code"
cmp -s "$c/qz/Ostrevan64.dll" "$fixture/UpdateFixtureA.dll" || fail "the held file changed before the restart"
[ -e "$c/qz/restart_required" ] || fail "no restart marker"
reg_has 'HKLM\System\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations ||
    fail "nothing scheduled"

w wineboot -r >/dev/null 2>&1
wineserver -w
cmp -s "$c/qz/Ostrevan64.dll" "$fixture/UpdateFixtureB.dll" || fail "the restart did not replace the file"
[ ! -e "$c/qz/restart_required" ] || fail "the marker stays after the restart"
[ ! -e "$c/qz/Ostrevan64.dll.tmp" ] || fail "the temporary copy stays"
reg_has 'HKLM\System\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations &&
    fail "the pending renames stay"

wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
rm -rf "$work"
echo ok
