#!/usr/bin/env python3
"""End-to-end display benchmark: the whole program, next to xterm, under Xvfb.

Not a test: CI never runs it. For each stream written by bench_streams (plain, dense,
region) and each terminal, a small local server accepts one connection, sends the stream
followed by a cursor position request (ESC [ 6 n) and measures from the first byte sent
until the terminal's answer (ESC [ r ; c R) arrives. The best of --runs runs counts.

  Brindlark connects as a Telnet session:  brindlark -H 127.0.0.1 PORT
    (the server never answers Telnet negotiation; it skips the IAC sequences it receives)
  xterm runs socat with its pty in raw mode: xterm -e socat STDIO,raw,echo=0 TCP:127.0.0.1:PORT

Usage: bench_display.py --brindlark PATH --streams DIR [--runs N] [--stream NAME]
                        [--terminal brindlark|xterm] [--display :N] [--settle S]
Without --display it starts its own Xvfb (1280x800x24) and stops it at the end.
Python 3 standard library only.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

STREAMS = ["plain", "dense", "region"]
TERMINALS = ["brindlark", "xterm"]
CPR_REPLY = re.compile(rb"(?:\x1b\[|\x9b)(\d+);(\d+)R")
IAC, SB, SE = 0xFF, 0xFA, 0xF0


class TelnetStripper:
    """Removes Telnet commands (IAC ...) from what the client sends; keeps the data."""

    def __init__(self):
        self.state = 0  # 0 data, 1 after IAC, 2 option byte, 3 in SB, 4 IAC in SB

    def feed(self, data):
        out = bytearray()
        for b in data:
            if self.state == 0:
                if b == IAC:
                    self.state = 1
                else:
                    out.append(b)
            elif self.state == 1:
                if b == IAC:
                    out.append(IAC)
                    self.state = 0
                elif b == SB:
                    self.state = 3
                elif 0xFB <= b <= 0xFE:  # WILL WONT DO DONT
                    self.state = 2
                else:
                    self.state = 0
            elif self.state == 2:
                self.state = 0
            elif self.state == 3:
                if b == IAC:
                    self.state = 4
            elif self.state == 4:
                self.state = 0 if b == SE else 3
        return bytes(out)


class Reader(threading.Thread):
    """Reads everything the terminal sends; notes when a cursor position report arrives
    after `armed` is set."""

    def __init__(self, conn):
        super().__init__(daemon=True)
        self.conn = conn
        self.stripper = TelnetStripper()
        self.buffer = bytearray()
        self.armed = threading.Event()
        self.answered = threading.Event()
        self.answer_time = None
        self.answer = None

    def run(self):
        while True:
            try:
                data = self.conn.recv(65536)
            except OSError:
                return
            if not data:
                return
            now = time.perf_counter()
            data = self.stripper.feed(data)
            if not self.armed.is_set():
                continue  # anything before the request is not an answer to it
            self.buffer += data
            match = CPR_REPLY.search(self.buffer)
            if match and not self.answered.is_set():
                self.answer_time = now
                self.answer = (int(match.group(1)), int(match.group(2)))
                self.answered.set()


def start_xvfb():
    for n in range(90, 130):
        if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
            continue
        proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                return proc, f":{n}"
            if proc.poll() is not None:
                break
            time.sleep(0.05)
        stop(proc)
    sys.exit("bench_display: cannot start Xvfb")


def stop(proc):
    """Ends a process this script started, with the process group it leads."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()


def terminal_command(terminal, brindlark, port):
    if terminal == "brindlark":
        return [brindlark, "-H", "127.0.0.1", str(port)]
    return ["xterm", "-geometry", "80x24", "-e", "socat", "STDIO,raw,echo=0", f"TCP:127.0.0.1:{port}"]


def run_once(terminal, stream, args, env, log):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(60)
    port = server.getsockname()[1]
    proc = subprocess.Popen(terminal_command(terminal, args.brindlark, port), env=env,
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    conn = None
    try:
        try:
            conn, _ = server.accept()
        except socket.timeout:
            raise RuntimeError(f"{terminal} did not connect within a minute")
        reader = Reader(conn)
        reader.start()
        time.sleep(args.settle)  # window mapped, negotiation over
        reader.armed.set()
        start = time.perf_counter()
        conn.sendall(stream)
        conn.sendall(b"\x1b[6n")
        sent = time.perf_counter()
        if not reader.answered.wait(args.timeout):
            raise RuntimeError(f"{terminal}: no cursor position report within {args.timeout} s")
        return reader.answer_time - start, sent - start, reader.answer
    finally:
        if conn is not None:
            conn.close()
        server.close()
        stop(proc)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--brindlark", required=True, help="the program, e.g. build/src/app/brindlark")
    parser.add_argument("--streams", required=True, help="directory bench_streams wrote to")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--stream", choices=STREAMS, action="append")
    parser.add_argument("--terminal", choices=TERMINALS, action="append")
    parser.add_argument("--display", help="an X display to use instead of a new Xvfb")
    parser.add_argument("--settle", type=float, default=1.5, help="seconds between connection and stream")
    parser.add_argument("--timeout", type=float, default=900)
    args = parser.parse_args()
    streams = args.stream or STREAMS
    terminals = args.terminal or TERMINALS
    if "xterm" in terminals and not shutil.which("xterm"):
        sys.exit("bench_display: xterm is missing; run bench/install-deps")

    xvfb = None
    display = args.display
    if not display:
        xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="bench-display-"))
    log = open(os.path.join(tempfile.gettempdir(), "bench_display.log"), "ab")

    results = {}
    try:
        print(f"display {display}, best of {args.runs}; time = first byte sent .. cursor position report received")
        for name in streams:
            with open(os.path.join(args.streams, name + ".bin"), "rb") as f:
                stream = f.read()
            for terminal in terminals:
                best = None
                for run in range(args.runs):
                    elapsed, sent, answer = run_once(terminal, stream, args, env, log)
                    print(f"  {name:7} {terminal:9} run {run + 1}: {elapsed:8.3f} s "
                          f"(all sent after {sent:.3f} s, report {answer[0]};{answer[1]})", flush=True)
                    best = elapsed if best is None else min(best, elapsed)
                results[(name, terminal)] = (len(stream), best)
    finally:
        log.close()
        if xvfb is not None:
            stop_plain(xvfb)

    print()
    print(f"{'stream':8} {'MB':>6} | {'Brindlark s':>11} {'MB/s':>8} | {'xterm s':>8} {'MB/s':>8} | {'ratio':>6}")
    for name in streams:
        size = next((results[(name, t)][0] for t in terminals if (name, t) in results), 0)
        b = results.get((name, "brindlark"), (0, None))[1]
        x = results.get((name, "xterm"), (0, None))[1]
        ratio = f"{x / b:6.2f}" if b and x else f"{'-':>6}"
        bs = f"{b:11.3f} {size / 1e6 / b:8.1f}" if b else f"{'-':>11} {'-':>8}"
        xs = f"{x:8.3f} {size / 1e6 / x:8.1f}" if x else f"{'-':>8} {'-':>8}"
        print(f"{name:8} {size / 1e6:6.1f} | {bs} | {xs} | {ratio}")
    print("ratio = Brindlark throughput / xterm throughput (xterm s / Brindlark s)")


def stop_plain(proc):
    proc.terminate()
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


if __name__ == "__main__":
    main()
