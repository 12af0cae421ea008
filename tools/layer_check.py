#!/usr/bin/env python3
"""layer_check.py -- the game's layers, and the check that no file reaches up one.

Every module (a header and its source file) belongs to one layer; a layer may
use only the layers listed for it. The check reads every file under the source
folder and reports, with file and line:
  - each #include, quoted or in angle brackets, of a header of a layer the
    file may not use;
  - each declaration written out by hand (a function's prototype, an extern)
    of a function or global that only a header of such a layer declares;
  - in the world and the simulation, each read of an Allegro input global, of
    the seam's record of held keys or of its key calls (frame/platform.h):
    they are told what a pilot wants through the input record.
The build's link check (a program per layer, linked with only the layers
below it) catches what slips past these.

  layer_check.py [SRC]          check SRC (default: the tree's src); status 1 on a finding
  layer_check.py --list LAYER   the .cpp files of LAYER under src, one a line (for the build)
"""
import os
import re
import sys

# the layers from the bottom up, with what each may use besides itself
USES = {
    'core':  [],
    'world': ['core'],
    'sim':   ['core', 'world'],
    'view':  ['core', 'world', 'sim'],
    'net':   ['core', 'world', 'sim'],
    'gui':   ['core', 'world', 'sim', 'view'],
    'app':   ['core', 'world', 'sim', 'view', 'net', 'gui'],
}
ORDER = list(USES)

# modules whose folder does not say their layer
PLACED = {
    'frame/clocks': 'core', 'frame/game': 'core', 'frame/messages': 'core',
    'frame/platform': 'core', 'frame/reader': 'core', 'frame/settings': 'core',
    'frame/savefile': 'core', 'frame/signals': 'core', 'frame/lists': 'core',
    'frame/version': 'core', 'frame/bindings': 'core', 'frame/controls': 'core',
    'frame/openfile': 'core',
    'view/fastdraw': 'core',     # text and sprite drawing the message list uses too
    'world/stamps': 'gui',       # the editor's stamps and the world picture (units and craft on it)
    'main': 'app',
}
FOLDERS = {'world': 'world', 'sim': 'sim', 'view': 'view', 'net': 'net', 'gui': 'gui', 'frame': 'app'}

INPUT_GLOBALS = re.compile(r'\b(key\s*\[|key_shifts\b|joy\s*\[|num_joysticks\b|poll_joystick\b|'
                           r'mouse_[bxyz]\b|keypressed\b|readkey\b)')
INCLUDE = re.compile(r'\s*#\s*include\s*(["<])([^">]+)[">]')
SEAM = 'frame/platform.h'      # the seam: its held-key record and key calls are the devices too


def layer_of(module):
    if module in PLACED:
        return PLACED[module]
    return FOLDERS.get(module.split('/')[0], 'app')


def source_files(src):
    for folder, _, names in sorted(os.walk(src)):
        for name in sorted(names):
            if name.endswith(('.cpp', '.h')):
                yield os.path.join(folder, name)


def code_of(line):
    """The line without its // comment and without string contents."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    return line.split('//', 1)[0]


def included_module(src, path, quote, name):
    """The module an include names, as the compiler finds it (a quoted name
    beside the file first, then from the source folder), or None for a
    header from outside the source folder."""
    places = [os.path.dirname(path)] if quote == '"' else []
    for folder in places + [src]:
        full = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(full) and os.path.relpath(full, src).split(os.sep)[0] != '..':
            return os.path.splitext(os.path.relpath(full, src))[0].replace(os.sep, '/')
    if quote == '"' and name.endswith('.h'):
        return os.path.normpath(name[:-2]).replace(os.sep, '/')   # a header to be: by its folder
    return None


def stripped(text):
    """The text without comments, string and character contents or
    preprocessor lines; line breaks are kept, so offsets give line numbers."""
    def blank(m):
        return re.sub(r'[^\n]', ' ', m.group(0))
    text = re.sub(r'//[^\n]*|/\*.*?\*/', blank, text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'', lambda m: m.group(0)[0] * 2 + blank(m)[2:], text)
    return re.sub(r'(?m)^[ \t]*#.*$', blank, text)


# a declaration written out: a return type, the name, a parameter list, ';'
# (or an extern of a global, a function pointer's name in parentheses)
PROTOTYPE = re.compile(r'^(?:(?:extern|const|unsigned|signed|struct)\s+)*'
                       r'(?!(?:return|delete|new|throw|else|case|goto|using|typedef|friend|static|inline)\b)[A-Za-z_][\w:<>,]*'
                       r'(?:\s*[*&]+\s*|\s+)(?:\(\s*\*\s*)?([A-Za-z_]\w*)\s*\)?\s*\([^;{}]*\)\s*(?:const\s*)?$')
EXTERN = re.compile(r'^extern\s+(?!"C")[^;{}()=]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*$')


def statements(text):
    """(offset, statement, brace depth) for each piece of code ended by ';'."""
    start, depth = 0, 0
    for m in re.finditer(r'[;{}]', text):
        piece = text[start:m.start()]
        if m.group(0) == ';':
            yield start + len(piece) - len(piece.lstrip()), ' '.join(piece.split()), depth
        elif m.group(0) == '{':
            depth += 1
        else:
            depth = max(0, depth - 1)
        start = m.end()


def names_declared(st):
    """The names a statement declares as a prototype or an extern ("extern int a, b[4];": a and b)."""
    m = PROTOTYPE.match(st)
    if m:
        return [m.group(1)]
    if EXTERN.match(st):
        return re.findall(r'([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*(?=,|$)', st)
    return []


def declared_names(text):
    """Names of the functions and globals a text declares outside braces
    (a struct's members are no globals)."""
    names = set()
    for _, st, depth in statements(text):
        if depth == 0:
            names.update(names_declared(st))
    return names


def declarations_by_layer(src):
    """For each layer, the names its headers declare."""
    by_layer = {layer: set() for layer in ORDER}
    for path in source_files(src):
        if path.endswith('.h'):
            module = os.path.splitext(os.path.relpath(path, src))[0]
            with open(path, encoding='utf-8', errors='replace') as f:
                by_layer[layer_of(module)] |= declared_names(stripped(f.read()))
    return by_layer


def seam_reads(src):
    """A pattern for the seam's held-key record and key calls, read from its
    header: the globals of the struct holding `keys[...]`, the Platform
    members and the functions whose names speak of keys or input."""
    path = os.path.join(src, SEAM)
    if not os.path.isfile(path):
        return None
    with open(path, encoding='utf-8', errors='replace') as f:
        text = stripped(f.read())
    records, calls = {'SeenInput', 'seen'}, {'take_input'}
    for m in re.finditer(r'struct\s+(\w+)\s*\{([^}]*)\}', text):
        if re.search(r'\bkeys\s*\[', m.group(2)):
            records.add(m.group(1))
            records |= set(re.findall(r'extern\s+%s\s+(\w+)' % m.group(1), text))
        if m.group(1) == 'Platform':
            calls |= {'platform.' + n for n in re.findall(r'\(\s*\*\s*(\w*(?:key|input)\w*)\s*\)', m.group(2))}
    calls |= {n for n in declared_names(text) if re.search(r'key|input', n)}
    # a record is read through its fields or handed on whole
    words = [r'\b%s\b' % re.escape(r) if r[0].isupper() else r'\b%s\s*(?:\.|->|\)|,)' % re.escape(r)
             for r in records]
    words += [r'\bplatform\s*\.\s*%s\b' % re.escape(c.split('.', 1)[1]) if c.startswith('platform.')
              else r'\b%s\b' % re.escape(c) for c in calls]
    return re.compile('(' + '|'.join(sorted(words)) + ')')


def line_at(text, offset):
    return text.count('\n', 0, offset) + 1


def findings(src):
    declared = declarations_by_layer(src)
    seam = seam_reads(src)
    for path in source_files(src):
        rel = os.path.relpath(path, src)
        module = os.path.splitext(rel)[0]
        layer = layer_of(module)
        allowed = set(USES[layer]) | {layer}
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        for number, line in enumerate(text.split('\n'), 1):
            m = INCLUDE.match(line)
            if m:
                target_module = included_module(src, path, m.group(1), m.group(2))
                if target_module is not None and layer_of(target_module) not in allowed:
                    yield '%s:%d: %s (%s) includes %s.h of the %s layer' % (
                        path, number, module, layer, target_module, layer_of(target_module))
                continue
            if layer in ('world', 'sim'):
                code = code_of(line)
                m = INPUT_GLOBALS.search(code)
                if m:
                    yield '%s:%d: %s (%s) reads the input global %s' % (
                        path, number, module, layer, m.group(1).rstrip('[ '))
                m = seam and seam.search(code)
                if m:
                    yield '%s:%d: %s (%s) reads the seam\'s keys: %s' % (
                        path, number, module, layer, re.sub(r'\W+$', '', ''.join(m.group(1).split())))
        below = set()
        for other in allowed:
            below |= declared[other]
        code = stripped(text)
        for offset, st, _ in statements(code):
            for name in names_declared(st):
                above = [other for other in ORDER if other not in allowed and name in declared[other]]
                if above and name not in below:
                    yield '%s:%d: %s (%s) declares %s of the %s layer' % (
                        path, line_at(code, offset), module, layer, name, above[0])


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.join(os.path.dirname(here), 'src')
    if len(argv) == 3 and argv[1] == '--list':
        if argv[2] not in USES:
            print('no layer named %s (the layers: %s)' % (argv[2], ' '.join(ORDER)), file=sys.stderr)
            return 2
        for path in source_files(src):
            rel = os.path.relpath(path, src)
            if path.endswith('.cpp') and layer_of(os.path.splitext(rel)[0]) == argv[2]:
                print(path)
        return 0
    if len(argv) == 2:
        src = argv[1]
    if not os.path.isdir(src):
        print('no source folder %s' % src, file=sys.stderr)
        return 2
    found = list(findings(src))
    for line in found:
        print(line)
    if found:
        print('%d place(s) reach up a layer (layers, bottom up: %s)' % (len(found), ' < '.join(ORDER)))
        return 1
    print('layers hold: no file uses a layer above its own')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
