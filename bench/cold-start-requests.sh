#!/bin/sh
# Counts the wineserver requests of one cold start of the program and of the bare host (and of
# another build of the program, given as a Windows path), each from its process's creation until the
# bench saw its list of the Windows folder full: ColdStartBench.exe marks both moments with named
# events that the wineserver's trace (WINEDEBUG=+server, on its standard error) shows. The prefix's
# server is ended first so that a new one writes into the trace file.
#
#   bench/cold-start-requests.sh [build folder] [other QuorvelleZivuvuru.exe]   (a display in DISPLAY)
#
# The trace lies in the build folder's bench/ while it is read and is removed at the end unless
# QZ_KEEP_TRACE=1.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/x86_64}" && pwd)
. "$root/scripts/env.sh"
trace=$build/bench/cold-start-trace.txt

wineserver -k >/dev/null 2>&1 || true
cd "$build/bench"
WINEDEBUG=+server "$root/scripts/wine" ColdStartBench.exe 1 ${2:+"$2"} >cold-start-trace.out 2>"$trace"
wineserver -k >/dev/null 2>&1 || true
cat cold-start-trace.out

# Every timed start: the marks' process ids (decimal), in the order of the trace, which is the
# bench's order of its one round: ours, bare, other.
pids=$(sed -n 's/.*name=L"QzMarkListed-\([0-9]*\)".*/\1/p' "$trace")
[ -n "$pids" ] || { echo "no start was marked"; exit 1; }
set -- ours bare other
for pid in $pids; do
    printf '%s ' "$1"
    shift
    awk -v pid="$(printf '%04x' "$pid")" -v dec="$pid" '
        function field(line, key,   i, rest) {
            i = index(line, key "=")
            if (!i) return ""
            rest = substr(line, i + length(key) + 1)
            sub(/[^0-9a-f].*/, "", rest)
            return rest
        }
        {
            t = substr($0, 1, index($0, ":") - 1)
            if ($0 ~ /: init_first_thread\(\) = 0/ && field($0, "pid") == pid) { mine[t] = 1; main = t; image = "" }
            else if ((t in mine) && $0 ~ /: new_thread\(\) = 0/) mine[field($0, "tid")] = 1
            if (index($0, "name=L\"QzMarkStart-" dec "\"")) on = 1
            else if (index($0, "name=L\"QzMarkListed-" dec "\"")) on = 0
            else if (on && (t in mine) && $0 ~ /^[0-9a-f]+: [a-z0-9_]+\( /) {
                n++
                name = $2
                sub(/\(.*/, "", name)
                if (t == main) { m++; c[name]++ }
            }
        }
        END {
            printf "process %s: %d requests, %d of its main thread; the main thread'"'"'s most frequent:\n", dec, n, m
            for (k in c) printf "    %5d %s\n", c[k], k | "sort -rn | head -12"
        }' "$trace"
done
rm -f cold-start-trace.out
[ "${QZ_KEEP_TRACE:-0}" = 1 ] || rm -f "$trace"
