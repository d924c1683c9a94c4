#!/bin/sh
# Counts the wineserver requests of one new tab of a 733-item folder, ours against the bare host:
# TwentyTabsBench.exe --one opens one tab in each program, between named events that the trace shows,
# and the requests of the program's own threads between them are counted (with the most frequent).
# The wineserver traces the requests of every thread that starts with WINEDEBUG=+server, on its own
# standard error: the prefix's server is ended first so that a new one writes into the trace file.
#
#   bench/wineserver-requests.sh [build folder]      (default build/x86_64; a display in DISPLAY)
#
# The trace (some 50 MB) lies in the build folder's bench/ while it is read and is removed at the end
# unless QZ_KEEP_TRACE=1.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/x86_64}" && pwd)
. "$root/scripts/env.sh"
trace=$build/bench/wineserver-trace.txt
# The goal compares the same view: our tab opens in list view here, so the bare host does too unless
# QZ_BARE_VIEW says otherwise.
export QZ_BARE_VIEW="${QZ_BARE_VIEW:-list}"

wineserver -k >/dev/null 2>&1 || true
cd "$build/bench"
WINEDEBUG=+server "$root/scripts/wine" TwentyTabsBench.exe --one >wineserver-trace.out 2>"$trace"
wineserver -k >/dev/null 2>&1 || true

# count <process id> <begin mark> <end mark>: the requests of the process's threads between the marks.
count() {
    awk -v pid="$1" -v begin="$2" -v end="$3" '
        function field(line, key,   i, rest) {
            i = index(line, key "=")
            if (!i) return ""
            rest = substr(line, i + length(key) + 1)
            sub(/[^0-9a-f].*/, "", rest)
            return rest
        }
        {
            t = substr($0, 1, index($0, ":") - 1)
            if ($0 ~ /: init_first_thread\(\) = 0/ && field($0, "pid") == pid) mine[t] = 1
            else if ((t in mine) && $0 ~ /: new_thread\(\) = 0/) mine[field($0, "tid")] = 1
            if (index($0, "name=L\"" begin "\"")) on = 1
            else if (index($0, "name=L\"" end "\"")) on = 0
            else if (on && (t in mine) && $0 ~ /^[0-9a-f]+: [a-z0-9_]+\( /) {
                n++
                name = $2
                sub(/\(.*/, "", name)
                c[name]++
            }
        }
        END {
            printf "%d\n", n
            for (k in c) printf "%d %s\n", c[k], k | "sort -rn | head -8"
        }' "$trace"
}

ours=$(sed -n 's/^ours process id \([0-9a-f]*\).*/\1/p' wineserver-trace.out)
bare=$(sed -n 's/^bare process id \([0-9a-f]*\).*/\1/p' wineserver-trace.out)
if [ -z "$ours" ] || [ -z "$bare" ]; then
    cat wineserver-trace.out
    echo "the bench did not finish"
    exit 1
fi
oursCount=$(count "$ours" QzMarkOursBegin QzMarkOursEnd)
bareCount=$(count "$bare" QzMarkBareBegin QzMarkBareEnd)
echo "wineserver requests for one new tab of a 733-item folder (from the send to 1 s after it was listed)"
echo "ours: $(echo "$oursCount" | head -1); the most frequent:"
echo "$oursCount" | tail -n +2 | sed 's/^/    /'
echo "bare: $(echo "$bareCount" | head -1); the most frequent:"
echo "$bareCount" | tail -n +2 | sed 's/^/    /'
awk -v a="$(echo "$oursCount" | head -1)" -v b="$(echo "$bareCount" | head -1)" \
    'BEGIN { if (b > 0) printf "ratio: %.2f (goal <= 1.5)\n", a / b }'
rm -f wineserver-trace.out
[ "${QZ_KEEP_TRACE:-0}" = 1 ] || rm -f "$trace"
