#!/usr/bin/env python3
# Names and counts what StackSampler.exe wrote: for each sample the function the thread was in (its
# "self" time) and every function whose return address lies in the sample's stack words ("inclusive";
# an upper bound, see StackSampler.cpp). The program's functions are named from its symbol map
# (QuorvelleZivuvuru.exe.map beside it), our libraries' and the system libraries' from their own
# symbols where they have them.
#
#   bench/stack-samples.py <program .map> <samples file>... [--from MS] [--to MS] [--only TEXT]
#                          [--top N] [--chains N]
#
# --only keeps the samples one of whose functions contains TEXT; --chains prints the first N samples'
# named stack words instead of the counts.
import argparse
import bisect
import collections
import os
import subprocess


def read_map(path):
    base, table = 0, []
    with open(path, errors='replace') as f:
        for line in f:
            if line.startswith('ImageBase'):
                base = int(line.split()[1], 16)
                continue
            address, _, name = line.rstrip('\n').partition(' ')
            if not name or name.startswith('.'):
                continue
            try:
                table.append((int(address, 16), name))
            except ValueError:
                pass
    table.sort()
    return base, [a for a, _ in table], [n for _, n in table]


def read_library(path, wide):
    tools = 'x86_64-w64-mingw32-' if wide else 'i686-w64-mingw32-'
    base = 0
    for line in subprocess.run([tools + 'objdump', '-p', path], capture_output=True, text=True).stdout.splitlines():
        if line.startswith('ImageBase'):
            base = int(line.split()[1], 16)
            break
    table = []
    for line in subprocess.run([tools + 'nm', '-C', path], capture_output=True, text=True).stdout.splitlines():
        parts = line.split(' ', 2)
        if len(parts) == 3 and parts[0] and parts[1] in ('t', 'T'):
            table.append((int(parts[0], 16), parts[2]))
    table.sort()
    return base, [a for a, _ in table], [n for _, n in table]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('map')
    parser.add_argument('samples', nargs='+')
    parser.add_argument('--from', dest='begin', type=float, default=0)
    parser.add_argument('--to', dest='end', type=float, default=float('inf'))
    parser.add_argument('--only')
    parser.add_argument('--top', type=int, default=60)
    parser.add_argument('--chains', type=int, default=0)
    args = parser.parse_args()

    program = os.path.basename(args.map)[:-4].lower()
    exe = read_map(args.map)
    wide = exe[0] >= 1 << 32
    wine = '/usr/lib/x86_64-linux-gnu/wine/' + ('x86_64-windows/' if wide else 'i386-windows/')
    tables = {program: exe}

    modules = []

    def name_of(address):
        for begin, end, module in modules:
            if begin <= address < end:
                if module not in tables:
                    # Our own libraries lie beside the program, the system's in Wine's folder.
                    paths = [os.path.join(os.path.dirname(os.path.abspath(args.map)), module), wine + module]
                    path = next((p for p in paths if os.path.exists(p)), None)
                    tables[module] = read_library(path, wide) if path else None
                table = tables[module]
                if not table:
                    return module + '+?'
                base, addresses, names = table
                i = bisect.bisect_right(addresses, address - begin + base) - 1
                prefix = '' if module == program else module.rsplit('.', 1)[0] + '!'
                return prefix + (names[i] if i >= 0 else '?')
        return '?'

    own = collections.Counter()
    inclusive = collections.Counter()
    taken = chains = 0
    for path in args.samples:
        modules.clear()
        with open(path) as f:
            for line in f:
                if line.startswith('# module'):
                    parts = line.split(None, 4)
                    if len(parts) == 5:
                        modules.append((int(parts[2], 16), int(parts[3], 16), parts[4].strip().lower()))
                    continue
                if line.startswith('#'):
                    continue
                head, _, words = line.partition('|')
                at, ip = head.split()
                if not args.begin <= float(at) <= args.end:
                    continue
                names = [name_of(int(ip, 16))] + [name_of(int(w, 16)) for w in words.split()]
                if args.only and not any(args.only in n for n in names):
                    continue
                taken += 1
                if chains < args.chains:
                    chains += 1
                    print(at + ' ms')
                    for n in names[:40]:
                        print('    ' + n[:150])
                # A thread inside a system call shows Wine's Unix side: the call it came by is the first
                # named word of its stack.
                if names[0] == '?':
                    names[0] = '(in the system) ' + next((n for n in names[1:] if n != '?'), '?')
                own[names[0]] += 1
                for n in set(names):
                    inclusive[n] += 1
    if args.chains:
        return
    print(f'{taken} samples')
    print('--- where the thread was')
    for name, count in own.most_common(args.top // 2):
        print(f'{count:6d} {100.0 * count / taken:5.1f}%  {name[:150]}')
    print('--- in the stack words')
    for name, count in inclusive.most_common(args.top):
        print(f'{count:6d} {100.0 * count / taken:5.1f}%  {name[:150]}')


if __name__ == '__main__':
    main()
