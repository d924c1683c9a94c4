#!/usr/bin/env bash
# Makes what the update and folder-deletion tests need beside the two fixture libraries in DIR:
# throw-away signing keys (the program's and a foreign one), signed, unsigned and tampered copies, and
# a folder tree with Unix links pointing out of it. Everything stays in DIR.
set -euo pipefail
dir=$1
cd "$dir"
rm -rf sign links A-own.dll B-own.dll B-foreign.dll B-tampered.dll
mkdir -p sign
for who in own foreign; do
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quorvelle test $who" \
        -keyout sign/$who.key -out sign/$who.crt >/dev/null 2>&1
done
sign() { osslsigncode sign -certs sign/$2.crt -key sign/$2.key -n "Quorvelle test" -in "$1" -out "$3" >/dev/null; }
sign UpdateFixtureA.dll own A-own.dll
sign UpdateFixtureB.dll own B-own.dll
sign UpdateFixtureB.dll foreign B-foreign.dll
# One byte of the code changed after signing.
cp B-own.dll B-tampered.dll
size=$(stat -c %s B-tampered.dll)
offset=$((size / 3))
byte=$(od -An -tu1 -j $offset -N1 B-tampered.dll | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of=B-tampered.dll bs=1 seek=$offset conv=notrunc 2>/dev/null

mkdir -p links/tree/sub links/target
echo keep >links/target/keep.txt
echo gone >links/tree/sub/file.txt
ln -s ../target links/tree/dirlink
ln -s ../target/keep.txt links/tree/filelink
echo ok
