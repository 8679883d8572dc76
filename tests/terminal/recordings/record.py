#!/usr/bin/env python3
"""Records what a program writes to an 80x24 pseudo-terminal while keys are typed (README.md).

record.py OUT TERM COMMAND KEYS...: runs COMMAND with /bin/sh -c, types each KEYS item (Python
escapes such as \\x1b) once the output has been quiet for 0.4 s, and writes all output to OUT.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time


def main():
    out, term, command, keys = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM=term, LINES='24', COLUMNS='80')
        os.execvp('/bin/sh', ['/bin/sh', '-c', command])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 24, 80, 0, 0))
    data = bytearray()

    def drain(quiet=0.4, limit=5.0):
        """Reads until the program has been quiet for `quiet` seconds; False once it has ended."""
        end = time.time() + limit
        last = time.time()
        while time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    return False
                if not chunk:
                    return False
                data.extend(chunk)
                last = time.time()
            elif time.time() - last > quiet:
                return True
        return True

    drain()
    for key in keys:
        os.write(fd, key.encode('latin-1').decode('unicode_escape').encode('latin-1'))
        if not drain():
            break
    with open(out, 'wb') as f:
        f.write(bytes(data))
    os.kill(pid, 9)


if __name__ == '__main__':
    main()
