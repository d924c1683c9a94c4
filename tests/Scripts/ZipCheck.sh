#!/usr/bin/env bash
# Tests the archives the zip writer's tests left in DIR with two outside readers: unzip -t and
# Python's zipfile; and the gzip files beside them with gzip -t and Python's gzip, whose content
# must equal the .src file the test left beside each. Every file the writer's tests keep must be there.
set -uo pipefail
dir=$1
expected=(empty.zip headers.zip sizes.zip dates.zip names.zip failed.zip growing.zip many.zip
          large-local.zip large-both.zip offset64.zip entries64.zip all64.zip)
gzips=(log.gz empty.gz stored.gz fastest.gz max.gz huffman.gz rle.gz fixed.gz)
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

for name in "${gzips[@]}"; do
    gz="$dir/$name"
    if [ ! -f "$gz" ] || [ ! -f "$gz.src" ]; then
        fail "$name: missing, or its .src (the writer's tests did not leave them)"
        continue
    fi
    out=$(gzip -t "$gz" 2>&1) || fail "$name: gzip -t: $out"
    # Python checks the CRC and the size of the trailer against what it inflated.
    if ! py=$(python3 - "$gz" 2>&1 <<'PY'
import gzip, sys
with gzip.open(sys.argv[1], "rb") as f:
    data = f.read()
with open(sys.argv[1] + ".src", "rb") as f:
    if data != f.read():
        sys.exit("content differs from the source")
print(len(data))
PY
    ); then
        fail "$name: gzip module: $py"
    else
        echo "ok: $name ($py bytes)"
    fi
done
exit $failed
