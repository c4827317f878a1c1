"""Lists the functions of the platform's libraries that no program uses.

    python3 unused_check.py ALLOW_LIST LIB.a... -- PROGRAM... [--tests-in DIR]

The programs are linked with --gc-sections over one section per function (cmake/Wevo.cmake),
so a function that nothing reaches is not in any of them; a function whose every call was
inlined is found in their debug information instead, and one bound as a template argument
(a message map's handler) in the name of what binds it. The tests' programs (the executables named
*_test under DIR) count as users too, read from their symbols only; what only they use is
listed for information. A function named
in the allow-list (its demangled signature, one a line, then two spaces and "# why": what needs it; lines that start
with "#" are comments) is not
reported, and an entry that names no unused function is reported as stale.
Status 0 when every function is used or allowed, 1 with the list otherwise, 2 for a usage
error or a missing tool. WEVO_UNUSED_INFO="LIB.a ..." also prints the unused functions of
those libraries, for information only.
"""
import os
import re
import subprocess
import sys


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def same(name):
    """One name for a constructor's or destructor's variants (complete, base, unified...), and
    for the optimiser's copies of a function (foo.isra.0, foo.constprop.0, foo.part.0, foo.cold)."""
    return re.sub(r'([CD])[0-5]E', r'\1E', name.split('.')[0])


def defined(path, types):
    """Linker names of the symbols of `types` that the file defines."""
    names = set()
    for line in run('nm', '--defined-only', '--format=posix', path).splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[1] in types:
            names.add(fields[0])
    return names


DIE = re.compile(r'^\s*<\d+><([0-9a-f]+)>: Abbrev Number: \d+ \((\w+)\)')
ATTR = re.compile(r'^\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*:\s*(.*)$')
REF = re.compile(r'<0x([0-9a-f]+)>')


def inlined(path):
    """Linker names of the functions inlined into code that the program kept."""
    dies = {}  # offset -> (tag, attributes)
    current = None
    dump = subprocess.run(['readelf', '--wide', '--debug-dump=info', path], check=True,
                          capture_output=True, text=True, errors='replace').stdout
    for line in dump.splitlines():
        m = DIE.match(line)
        if m:
            current = {}
            dies[int(m.group(1), 16)] = (m.group(2), current)
            continue
        m = ATTR.match(line)
        if m and current is not None:
            current[m.group(1)] = m.group(2)

    def name_of(offset, depth=0):
        if offset not in dies or depth > 8:
            return None
        attrs = dies[offset][1]
        for key in ('DW_AT_linkage_name', 'DW_AT_MIPS_linkage_name'):
            if key in attrs:
                return attrs[key].split(':')[-1].strip()
        for key in ('DW_AT_specification', 'DW_AT_abstract_origin'):
            ref = REF.search(attrs.get(key, ''))
            if ref:
                return name_of(int(ref.group(1), 16), depth + 1)
        return None

    names = set()
    for tag, attrs in dies.values():
        if tag != 'DW_TAG_inlined_subroutine':
            continue
        low = re.search(r'0x([0-9a-f]+)\s*$', attrs.get('DW_AT_low_pc', ''))
        kept = 'DW_AT_ranges' in attrs or (low is not None and int(low.group(1), 16) != 0)
        ref = REF.search(attrs.get('DW_AT_abstract_origin', ''))
        if kept and ref:
            name = name_of(int(ref.group(1), 16))
            if name:
                names.add(same(name))
    return names


def demangle(names):
    names = sorted(names)
    return run('c++filt', *names).splitlines() if names else []


def main(argv):
    if '--' not in argv or argv.index('--') < 2 or argv.index('--') == len(argv) - 1:
        sys.stderr.write(__doc__)
        return 2
    allow_path, libs, rest = argv[0], argv[1:argv.index('--')], argv[argv.index('--') + 1:]
    programs, tests = rest, []
    if '--tests-in' in rest:
        at = rest.index('--tests-in')
        if at + 1 >= len(rest):
            sys.stderr.write(__doc__)
            return 2
        programs = rest[:at] + rest[at + 2:]
        for top, _, files in os.walk(rest[at + 1]):
            tests += [os.path.join(top, f) for f in files
                      if f.endswith('_test') and os.access(os.path.join(top, f), os.X_OK)]
    used = set()
    for program in programs:
        used |= {same(n) for n in defined(program, 'TtWw') | inlined(program)}
    used_by_tests = set()
    for test in tests:
        used_by_tests |= {same(n) for n in defined(test, 'TtWw')}

    # A handler bound by a template (a message map's thunk, say) is named inside the thunk's own
    # name, even where its call was folded away.
    every_name = '\n'.join(used | used_by_tests)

    def bound(name):
        return name in every_name and name not in used | used_by_tests

    def candidates(paths):
        names = set()
        for lib in paths:
            names |= {n for n in defined(lib, 'T')}
        return names

    with open(allow_path, encoding='utf-8') as f:
        allowed = {line.split('  #')[0].strip() for line in f if not line.startswith('#')} - {''}
    lib_names = {n for n in candidates(libs) if not bound(same(n))}
    unused = set(demangle({n for n in lib_names if same(n) not in used | used_by_tests}))
    only_tests = set(demangle({n for n in lib_names
                               if same(n) not in used and same(n) in used_by_tests}))
    report, stale = sorted(unused - allowed), sorted(allowed - unused)

    if os.environ.get('WEVO_UNUSED_INFO'):
        info = os.environ['WEVO_UNUSED_INFO'].split()
        print('For information, functions of', ' '.join(os.path.basename(p) for p in info),
              'that nothing uses:')
        for name in sorted(demangle({n for n in candidates(info)
                                     if same(n) not in used | used_by_tests})):
            print('  ' + name)
    if only_tests:
        print('For information, functions that only the tests use (%d):' % len(only_tests))
        for name in sorted(only_tests):
            print('  ' + name)
    if report:
        print("Functions of the platform's libraries that nothing uses (remove them, or name "
              'them in %s with what needs them):' % allow_path)
        for name in report:
            print('  ' + name)
    if stale:
        print('Allow-list entries that name no unused function (remove them from %s):' % allow_path)
        for name in stale:
            print('  ' + name)
    if not report and not stale:
        print("every function of the platform's libraries is used or allowed")
    return 1 if report or stale else 0


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv[1:]))
    except (OSError, subprocess.CalledProcessError) as e:
        sys.stderr.write('unused_check: %s\n' % e)
        sys.exit(2)
