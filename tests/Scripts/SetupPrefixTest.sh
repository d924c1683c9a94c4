#!/usr/bin/env bash
# The scripts never adopt, delete or stop a Wine prefix the user has set, and they refuse to prepare a
# prefix outside the build folder.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QZ_BUILD:-$root/build}
work="$build/scripts-test"
rm -rf "$work"
mkdir -p "$work/user-prefix"
echo keep >"$work/user-prefix/marker"
fail() { echo "FAIL: $*"; exit 1; }

# The environment never takes the user's WINEPREFIX.
got=$(WINEPREFIX="$work/user-prefix" bash -c "source '$root/scripts/env.sh'; echo \$WINEPREFIX")
[ "$got" != "$work/user-prefix" ] || fail "env.sh adopted the user's WINEPREFIX"
[ "$got" = "$build/wine" ] || fail "env.sh chose $got instead of the project's prefix"

# Setup with the user's WINEPREFIX set leaves that folder as it was.
WINEPREFIX="$work/user-prefix" "$root/scripts/setup" >/dev/null 2>&1 || fail "setup failed"
[ -f "$work/user-prefix/marker" ] || fail "setup deleted the user's prefix"
[ "$(ls -A "$work/user-prefix")" = marker ] || fail "setup wrote into the user's prefix"

# A project prefix chosen outside the build folder is refused, not deleted or created.
outside="$root/.qz-outside-probe"
rm -rf "$outside"
if QZ_WINEPREFIX="$outside" "$root/scripts/setup" >/dev/null 2>&1; then
    rm -rf "$outside"
    fail "setup accepted a prefix outside the build folder"
fi
[ ! -e "$outside" ] || { rm -rf "$outside"; fail "setup created a prefix outside the build folder"; }

# The prefix's user folders are real folders, not links into the Unix home folder.
for f in "$build/wine/drive_c/users"/*/*; do
    [ ! -L "$f" ] || fail "$f is still a link"
done
rm -rf "$work"
echo "ok"
