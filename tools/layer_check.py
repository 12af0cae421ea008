#!/usr/bin/env python3
"""layer_check.py -- the game's layers, and the check that no file reaches up one.

Every module (a header and its source file) belongs to one layer; a layer may
use only the layers listed for it. The check reads every file under the source
folder and reports, with file and line, each #include of a header of a layer
the file may not use, and each read of an Allegro input global in the world
or the simulation (they are told what a pilot wants through the input record).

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
    'frame/version': 'core',
    'view/fastdraw': 'core',     # text and sprite drawing the message list uses too
    'world/stamps': 'gui',       # the editor's stamps and the world picture (units and craft on it)
    'main': 'app',
}
FOLDERS = {'world': 'world', 'sim': 'sim', 'view': 'view', 'net': 'net', 'gui': 'gui', 'frame': 'app'}

INPUT_GLOBALS = re.compile(r'\b(key\s*\[|key_shifts\b|joy\s*\[|num_joysticks\b|poll_joystick\b|'
                           r'mouse_[bxyz]\b|keypressed\b|readkey\b)')
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)\.h"')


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


def findings(src):
    for path in source_files(src):
        rel = os.path.relpath(path, src)
        module = os.path.splitext(rel)[0]
        layer = layer_of(module)
        allowed = set(USES[layer]) | {layer}
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    target = layer_of(m.group(1))
                    if target not in allowed:
                        yield '%s:%d: %s (%s) includes %s.h of the %s layer' % (
                            path, number, module, layer, m.group(1), target)
                    continue
                if layer in ('world', 'sim'):
                    m = INPUT_GLOBALS.search(code_of(line))
                    if m:
                        yield '%s:%d: %s (%s) reads the input global %s' % (
                            path, number, module, layer, m.group(1).rstrip('[ '))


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
