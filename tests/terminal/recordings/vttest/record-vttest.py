#!/usr/bin/env python3
"""Records vttest's menus through the program's terminal (README.md).

record-vttest.py CLI [MENU...]

CLI is the built brindlark-cli. For each MENU (all of MENUS when none is named) vttest runs in an
80x24 pseudo-terminal with TERM=vt420; whenever its output has been quiet for a moment, the output
so far is replayed through `brindlark-cli replay` and every reply the terminal has made since the
last time (device attributes, reports) is written back to vttest, so that vttest talks to the
program's terminal. Once nothing is left to answer, the screen is taken and the next key of the
menu's script is typed. Writes vttest-MENU.bin (all of vttest's output) and vttest-MENU.screens
(the screen after each key, with the output's length at that moment).
"""
import fcntl
import importlib.machinery
import json
import os
import pathlib
import pty
import re
import select
import struct
import subprocess
import sys
import termios
import time

HERE = pathlib.Path(__file__).resolve().parent
compare = importlib.machinery.SourceFileLoader('compare_with_vterm',
                                               str(HERE.parent / 'compare-with-vterm')).load_module()

# The settings the recordings are made and replayed with (HostRecordingTest has the same).
SETTINGS = ['TermID=0', 'AutoWrap=1', 'NewLine=0']

RET = '\r'


class Until:
    """Return, typed again and again (a screen after each) until the screen shows `text`."""

    def __init__(self, text, limit=30):
        self.text, self.limit = text, limit


MAIN = 'Enter choice number (0 - 12)'


def test(choice, submenu):
    """The keys that run test `choice` of a menu and answer it until `submenu` shows again."""
    return [f'{choice}\r', Until(submenu)]


# The keys typed into each menu, one vttest screen after each. Menus end back at the main menu
# and leave vttest with "0".
MENUS = {
    '1': ['1\r', Until(MAIN)],
    '2': ['2\r', Until(MAIN)],
    '3': ['3\r'] + [key for choice in range(8, 12) for key in test(choice, '(0 - 13)')] + ['0\r'],
    '4': ['4\r', Until(MAIN)],
    '6': ['6\r'] + [key for choice in range(1, 8) for key in test(choice, '(0 - 7)')] + ['0\r'],
    '8': ['8\r', Until(MAIN)],
    '9': ['9\r'] + [key for choice in range(1, 10) for key in test(choice, '(0 - 9)')] + ['0\r'],
    '10': ['10\r'] + [key for choice in (3, 2, 1) for key in test(choice, '(0 - 3)')] + ['0\r'],
    # VT220 soft characters (load, then show four of them, typed into vttest's viewer) and screen
    # display (send/receive, cursor, erase character, protected areas), the VT320 status line,
    # the VT420 rectangular-area tests and the lines-per-screen test.
    '11': ['11\r', '1\r', '5\r', '1\r', Until('(0 - 3)'), '2\r', '!', '"', '#', '$', '$', '0\r', '2\r'] +
          [key for choice in range(1, 5) for key in test(choice, '(0 - 4)')] +
          ['0\r', '0\r', '2\r', '6\r', '2\r'] + [key for choice in range(1, 4) for key in test(choice, '(0 - 3)')] +
          ['0\r', '0\r', '0\r', '3\r', '6\r'] +
          [key for choice in range(7, 13) for key in test(choice, '(0 - 12)')] +
          ['0\r', '8\r'] + test(2, '(0 - 2)') + ['0\r', '0\r', '0\r'],
}


def decode_replies(text):
    """The bytes of the key-string notation the dump gives replies in (<ESC>, ^X, \\xNN, \\<)."""
    names = {'ESC': '\x1b', 'CR': '\r', 'LF': '\n', 'CSI': '\x9b'}
    pattern = re.compile(r'<(ESC|CR|LF|CSI)>|\^([@-_])|\\x([0-9a-f]{2})|\\(.)')

    def byte(match):
        name, caret, hexa, escaped = match.groups()
        if name:
            return names[name]
        if caret:
            return chr(ord(caret) - 0x40)
        if hexa:
            return chr(int(hexa, 16))
        return escaped

    return pattern.sub(byte, text).encode('latin-1')


def replay(cli, data):
    result = subprocess.run([cli, 'replay'] + [arg for s in SETTINGS for arg in ('--set', s)] + ['-'],
                            input=bytes(data), check=True, capture_output=True)
    return json.loads(result.stdout)


def screen_lines(dump):
    """The screen in the form of the .screens files: rows, status line, cursor, line sizes, renditions."""
    lines = list(dump['screen'])
    if dump['status_line'] is not None:
        lines.append(f"status {dump['status_line']}".rstrip())
    lines.append(f"cursor {dump['cursor']['row']} {dump['cursor']['column']}")
    lines += [f'line {row} {size}' for row, size in enumerate(dump['line_attributes']) if size]
    for row, runs in enumerate(dump['attributes']):
        cells = [''] * dump['columns']
        for first, last, word in runs:
            cells[first:last + 1] = [compare.rendition_names(int(word, 16))] * (last - first + 1)
        lines += compare.rendition_runs(row, cells)
    return lines


class Session:
    """vttest in a pseudo-terminal, answered through the program's terminal."""

    def __init__(self, cli):
        self.cli = cli
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            # soft-font.dcs holds four glyphs (a block, a bar, a line, a frame) for vttest's
            # soft character set tests.
            os.environ.update(TERM='vt420', LINES='24', COLUMNS='80')
            os.execvp('vttest', ['vttest', '-f', str(HERE / 'soft-font.dcs')])
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack('HHHH', 24, 80, 0, 0))
        self.data = bytearray()
        self.answered = 0
        self.returns = {}
        self.dump = self.settle()

    def drain(self, quiet=0.3, limit=10.0):
        end, last = time.time() + limit, time.time()
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                self.data.extend(chunk)
                last = time.time()
            elif time.time() - last > quiet:
                return

    def settle(self):
        """Reads until quiet with every reply of the terminal sent; the terminal's screen then."""
        while True:
            self.drain()
            dump = replay(self.cli, self.data)
            replies = decode_replies(dump['replies'])
            if len(replies) == self.answered:
                return dump
            os.write(self.fd, replies[self.answered:])
            self.answered = len(replies)

    def press(self, keys):
        """Types `keys`; the output's length, the keys and the screen once vttest is quiet."""
        for key in keys:
            os.write(self.fd, self.return_key() if key == RET else key.encode('latin-1'))
        self.dump = self.settle()
        return len(self.data), keys, screen_lines(self.dump)

    def return_key(self):
        """What the program's keyboard sends for Return in the terminal's present modes (CR, or
        CR LF in new-line mode); the other keys typed send their characters in any mode."""
        changed = tuple(sorted(self.dump['settings'].items()))
        if changed not in self.returns:
            settings = [arg for name, value in changed for arg in ('--set', f'{name}={value}')]
            line = subprocess.run([self.cli, 'keys'] + settings + ['Return'], check=True, capture_output=True,
                                  text=True).stdout.strip()
            self.returns[changed] = decode_replies(line.rsplit(': ', 1)[1])
        return self.returns[changed]

    def end(self):
        os.kill(self.pid, 9)


def record(cli, menu):
    """vttest waits for the answer to its start-up request for a status string (DECRQSS), which
    the terminal does not answer: a first Return ends the wait, as a user at such a terminal
    would give it, and later Returns do the same for the other requests left unanswered. The
    screens after that first Return and after the final "0" (vttest's exit) are not kept."""
    session = Session(cli)
    screens = []
    for item in [RET] + MENUS[menu] + ['0\r']:
        if isinstance(item, Until):
            for _ in range(item.limit):
                screens.append(session.press(RET))
                if any(item.text in row for row in screens[-1][2]):
                    break
        else:
            screens.append(session.press(item))
    session.end()
    (HERE / f'vttest-{menu}.bin').write_bytes(bytes(session.data))
    with open(HERE / f'vttest-{menu}.screens', 'w', encoding='utf-8') as out:
        for offset, keys, lines in screens[1:-1]:
            out.write(f'screen {offset} {keys.encode("unicode_escape").decode()}\n')
            out.write('\n'.join(lines) + '\n')


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cli, menus = sys.argv[1], sys.argv[2:] or list(MENUS)
    for menu in menus:
        record(cli, menu)
        print(f'vttest-{menu}: recorded')


if __name__ == '__main__':
    main()
