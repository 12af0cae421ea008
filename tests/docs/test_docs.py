#!/usr/bin/env python3
"""test_docs.py -- the documents say what the program does.

  test_docs.py options GAME SOURCE_DIR
      Every option the program accepts (the option table of
      src/frame/startup.cpp, and the texts it answers before the table:
      --help and its kin, --version) is in the usage text that GAME --help
      prints and in the man page dist/zarvel2.6.in: a table entry marked as a
      test option under TEST OPTIONS, every other option under OPTIONS.
      --help writes nothing into the folder it runs in or into $HOME.

  test_docs.py versions GAME SOURCE_DIR
      The version of CMakeLists.txt is the one GAME --version prints, the top
      entry of debian/changelog and the newest release of the metainfo; the
      man page takes it from the build (@VERSION@), never a number of its own.

Status 0 when all hold; otherwise each finding on a line of its own and status 1.
"""
import os
import re
import subprocess
import sys
import tempfile


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def table_options(startup):
    """[(name, is_test_option)] of the option table, in its order."""
    m = re.search(r'option_rules\[\]\s*=\s*\{(.*?)\n\};', startup, re.S)
    if not m:
        sys.exit('test_docs.py: no option table (option_rules) in startup.cpp')
    found = []
    for line in m.group(1).splitlines():
        e = re.match(r'\s*\{\s*"([^"]+)"\s*,', line)
        if e:
            found.append((e.group(1), bool(re.search(r'//\s*test option', line, re.I))))
    if not found:
        sys.exit('test_docs.py: the option table reads empty')
    return found


def early_options(startup):
    """The options answered before the table is read: those compared whole (--help, --version, -h)."""
    return sorted(set(re.findall(r'strcasecmp\(argv\[i\],\s*"([^"]+)"\)', startup)))


def run_quietly(game, args):
    """GAME ARGS in an empty folder with an empty HOME: (output, files it left)."""
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, 'home')
        os.mkdir(home)
        env = dict(os.environ, HOME=home)
        env.pop('DISPLAY', None)
        p = subprocess.run([game] + args, cwd=work, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=30)
        left = sorted(os.path.relpath(os.path.join(d, n), work)
                      for d, dirs, files in os.walk(work) for n in dirs + files)
        return p.returncode, p.stdout.decode('utf-8', 'replace'), [f for f in left if f != 'home']


def plain_roff(text):
    """The man page's words: font changes dropped, \\- as -."""
    text = re.sub(r'\\f[BIRP]', '', text)
    text = text.replace('\\-', '-').replace('\\(aq', "'")
    return re.sub(r'^\.(B|I|BI|IB|BR|RB|IR|RI)\s+', '', text, flags=re.M)


def sections(roff):
    """{section title: its text} of a man page."""
    parts = re.split(r'^\.SH\s+"?([^"\n]+)"?\s*$', roff, flags=re.M)
    return {parts[i].strip(): parts[i + 1] for i in range(1, len(parts) - 1, 2)}


def names(text, option):
    """Whether OPTION stands in TEXT as a word of its own (-map, not -mapx or --map)."""
    return re.search(r'(?<![\w-])' + re.escape(option) + r'(?![\w-])', text) is not None


def check_options(game, src):
    startup = read(os.path.join(src, 'src/frame/startup.cpp'))
    table = table_options(startup)
    early = early_options(startup)
    status, usage, left = run_quietly(game, ['--help'])
    bad = []
    if status != 0:
        bad.append('--help ended with status %d' % status)
    if left:
        bad.append('--help left files behind: %s' % ', '.join(left))
    man = sections(plain_roff(read(os.path.join(src, 'dist/zarvel2.6.in'))))
    for need in ('OPTIONS', 'TEST OPTIONS'):
        if need not in man:
            bad.append('the man page has no section %s' % need)
    for name, test_only in table + [(e, False) for e in early]:
        if not names(usage, name):
            bad.append('the usage text (--help) does not name %s' % name)
        where = 'TEST OPTIONS' if test_only else 'OPTIONS'
        if not names(man.get(where, ''), name):
            bad.append('the man page does not name %s under %s' % (name, where))
    print('%d options in the table, %d answered before it: %s' % (
        len(table), len(early), ' '.join([n for n, _ in table] + early)))
    return bad


def check_versions(game, src):
    bad = []
    m = re.search(r'project\(\s*zarvel2\s+VERSION\s+([0-9.]+)', read(os.path.join(src, 'CMakeLists.txt')))
    if not m:
        return ['CMakeLists.txt sets no project VERSION']
    version = m.group(1)
    status, out, left = run_quietly(game, ['--version'])
    if status != 0 or out != 'zarvel2 %s\n' % version:
        bad.append('--version printed %r (status %d), not "zarvel2 %s"' % (out, status, version))
    if left:
        bad.append('--version left files behind: %s' % ', '.join(left))
    top = re.match(r'zarvel2 \(([^)]+)\)', read(os.path.join(src, 'debian/changelog')))
    if not top or re.sub(r'-[^-]*$', '', top.group(1)) != version:
        bad.append('debian/changelog begins with %s, not %s' % (top.group(1) if top else 'nothing', version))
    release = re.search(r'<release\s+version="([^"]+)"', read(os.path.join(src, 'dist/zarvel2.metainfo.xml')))
    if not release or release.group(1) != version:
        bad.append('the metainfo\'s newest release is %s, not %s' % (release.group(1) if release else 'none', version))
    th = re.search(r'^\.TH .*$', read(os.path.join(src, 'dist/zarvel2.6.in')), re.M)
    if not th or '@VERSION@' not in th.group(0):
        bad.append('the man page\'s title line does not take the version from the build: %s' % (th.group(0) if th else ''))
    if '## %s ' % version not in read(os.path.join(src, 'CHANGELOG.md')):
        bad.append('CHANGELOG.md has no entry for %s' % version)
    return bad


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ('options', 'versions'):
        sys.exit(__doc__)
    check = check_options if sys.argv[1] == 'options' else check_versions
    bad = check(os.path.abspath(sys.argv[2]), sys.argv[3])
    for b in bad:
        print('FAIL: ' + b)
    if not bad:
        print('PASS: %s' % sys.argv[1])
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
