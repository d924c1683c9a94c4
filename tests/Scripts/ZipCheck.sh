#!/usr/bin/env bash
# Tests the archives the zip writer's tests left in DIR with two outside readers: unzip -t and
# Python's zipfile. Every archive the writer's tests keep must be there.
set -uo pipefail
dir=$1
expected=(empty.zip headers.zip sizes.zip dates.zip names.zip failed.zip growing.zip many.zip
          large-local.zip large-both.zip offset64.zip entries64.zip all64.zip)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for name in "${expected[@]}"; do
    zip="$dir/$name"
    if [ ! -f "$zip" ]; then
        fail "$name: missing (the writer's tests did not leave it)"
        continue
    fi
    out=$(unzip -t -qq "$zip" 2>&1)
    rc=$?
    if [ "$name" = empty.zip ]; then
        # unzip calls an archive without entries empty (exit 1) but reads it.
        [ $rc -le 1 ] && grep -q "empty" <<<"$out" || fail "$name: unzip -t exit $rc: $out"
    elif [ $rc -ne 0 ]; then
        fail "$name: unzip -t exit $rc: $(head -5 <<<"$out")"
    fi
    if ! py=$(python3 - "$zip" 2>&1 <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        sys.exit("bad entry: " + bad)
    print(len(z.infolist()))
PY
    ); then
        fail "$name: zipfile: $py"
    else
        echo "ok: $name ($py entries)"
    fi
done
exit $failed
