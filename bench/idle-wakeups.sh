#!/bin/sh
# Counts what each thread of the settled programs does while nobody uses them: IdleBench.exe starts
# QuorvelleZivuvuru with one window and five tabs beside QuorvelleFolder (with its hot key, then with
# the Ctrl-twice watch), then the bare host with five browsers, and marks a quiet stretch of each with
# named events (the hot-key side twice: left alone, then with the pointer resting on the main program's
# left pane, then resting on the pane's empty area, a favourites entry, a tab and the tab bar's empty
# end); the wineserver's trace of that run shows every request of every thread. A thread that
# sleeps on its wait makes none; each wake-up makes at least one, the wait it goes back to ("select").
# Per thread: the waits begun in the stretch (its wake-ups), all its requests, and what it runs (from
# a short stack sample taken after the stretch, named with the program's .map; ours are the main
# thread and those our thread class started).
#
#   bench/idle-wakeups.sh [build folder] [quiet seconds] [settle seconds]
#                                           (default build/x86_64, 60, 120)
#
# With a display in DISPLAY the programs run with the normal graphics driver in the prefix scripts/run
# makes for that (build/wine-run, made first by one scripts/run), else headless in the test prefix.
# The settle time covers the loggers' batches of the start, written up to two minutes after their lines.
#
# With QZ_BENCH_BEFORE=<folder> (a Unix path to another build's programs and their .map files) the
# bench measures those first, in the same run.
#
# The trace lies in the build folder's bench/ while it is read and is removed at the end unless
# QZ_KEEP_TRACE=1. Like bench/wineserver-requests.sh it ends the prefix's wineserver first.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/x86_64}" && pwd)
quiet=${2:-60}
settle=${3:-120}
if [ -n "${DISPLAY:-}" ] && [ -d "$root/build/wine-run" ]; then
    export QZ_WINEPREFIX="$root/build/wine-run"
fi
. "$root/scripts/env.sh"
trace=$build/bench/idle-trace.txt
out=$build/bench/idle-bench.out

wineserver -k >/dev/null 2>&1 || true
# The prefix's temporary folder, where StackSampler writes (its place differs between prefixes).
temp_folder() {
    find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -iname temp 2>/dev/null | grep -v /Public/ | head -1
}
temp=$(temp_folder)
[ -n "$temp" ] && rm -f "$temp"/qz-samples-idle-*.txt
cd "$build/bench"
WINEDEBUG=+server "$root/scripts/wine" IdleBench.exe "$quiet" "$settle" >"$out" 2>"$trace" || {
    cat "$out"
    echo "the bench did not finish"
    exit 1
}
wineserver -k >/dev/null 2>&1 || true
temp=$(temp_folder)

python3 - "$trace" "$out" "$build" "$temp" "$root/bench/stack-samples.py" "$quiet" "${QZ_BENCH_BEFORE:-}" <<'EOF'
import os, re, subprocess, sys
trace, out, build, temp, sampler, quiet, before = sys.argv[1:8]
quiet = float(quiet)

# The bench's own lines: "side <name>", then "process <role> <pid> <tid>..." for that side.
sides = []
for line in open(out, errors='replace'):
    parts = line.split()
    if parts[:1] == ['side']:
        sides.append((parts[1], []))
    elif parts[:1] == ['process'] and sides:
        sides[-1][1].append((parts[1], parts[2], parts[3:]))

request = re.compile(r'^([0-9a-f]+): ([a-z0-9_]+)\( ')
counts = {}  # side -> tid -> [waits, requests]
on = None
with open(trace, errors='replace') as f:
    for line in f:
        m = request.match(line)
        if 'name=L"QzIdleBegin' in line:
            on = line.split('name=L"QzIdleBegin', 1)[1].split('"', 1)[0]
            counts[on] = {}
            continue
        if 'name=L"QzIdleEnd' in line:
            on = None
            continue
        if on and m:
            c = counts[on].setdefault(m.group(1), [0, 0])
            c[1] += 1
            if m.group(2) == 'select':
                c[0] += 1

maps = {'main': 'QuorvelleZivuvuru.exe.map', 'folder': 'QuorvelleFolder.exe.map'}

def names(side, role, tid):
    samples = os.path.join(temp, 'qz-samples-idle-%s.txt' % tid)
    if role not in maps or not os.path.exists(samples):
        return [], False
    folder = before if side.startswith('Before') and before else build
    text = subprocess.run([sys.executable, sampler, os.path.join(folder, maps[role]), samples, '--top', '400'],
                          capture_output=True, text=True).stdout
    inclusive = text.split('--- in the stack words', 1)[-1].splitlines()
    found = [l.split('%', 1)[1].strip() for l in inclusive if '%' in l]
    ours = [n for n in found if '!' not in n and n not in ('?',) and not n.startswith('(')]
    started = any('Rtl::Thread::Entry' in n for n in ours)
    skip = ('Rtl::Thread::', 'std::', '__', 'operator', 'WinMain', 'main', 'mainCRTStartup')
    routine = [n for n in ours if not n.startswith(skip)]
    return routine[:3], started

for line in open(out, errors='replace'):
    if line.startswith('rest '):
        print(line.rstrip())
for side, processes in sides:
    print('%s: %d s quiet' % (side, quiet))
    seen = counts.get(side, {})
    for role, pid, tids in processes:
        ours_total = 0
        rows = []
        for i, tid in enumerate(tids):
            waits, requests = seen.get(tid, [0, 0])
            routine, started = names(side, role, tid)
            mine = role != 'bare' and (i == 0 or started)
            if role == 'bare':
                mine = True
            if mine:
                ours_total += waits
            what = 'main thread' if i == 0 else ('; '.join(routine) if routine else '')
            rows.append('    %s %-6s %5d wake-ups %6d requests  %s%s' % (
                role, tid, waits, requests, '' if mine else '(not ours) ', what[:110]))
        print('  %s process %s: %d wake-ups of %s threads (%.2f a second)' % (
            role, pid, ours_total, 'its' if role == 'bare' else 'our', ours_total / quiet))
        for r in rows:
            print(r)
EOF
[ "${QZ_KEEP_TRACE:-0}" = 1 ] || rm -f "$trace"
