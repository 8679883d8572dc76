#!/usr/bin/env python3
"""End-to-end display benchmark: the whole program, next to xterm, alacritty and kitty,
under Xvfb.

Not a test: CI never runs it. For each stream written by bench_streams (plain, dense,
region) and each terminal, a small local server accepts one connection, sends the stream
followed by a cursor position request (ESC [ 6 n) and measures from the first byte sent
until the terminal's answer (ESC [ r ; c R) arrives. Runs are interleaved (run 1 of every
stream and terminal, then run 2, ...) so that a change in the machine's load touches all
terminals alike; the best of --runs runs counts.

  Brindlark connects as a Telnet session:  brindlark -H 127.0.0.1 PORT
    (the server never answers Telnet negotiation; it skips the IAC sequences it receives)
  the others run socat with its pty in raw mode: TERMINAL ... -e socat STDIO,raw,echo=0 TCP:...

--typing MB also measures typing during a flood: the server sends MB megabytes of the plain
stream while xdotool types a key into the terminal's window every --key-interval seconds;
the time from the key press until its byte reaches the server is the typing latency.

Usage: bench_display.py --brindlark PATH --streams DIR [--runs N] [--stream NAME]
                        [--terminal NAME] [--display :N] [--settle S] [--typing MB]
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
TERMINALS = ["brindlark", "xterm", "alacritty", "kitty"]
PEERS = TERMINALS[1:]
# The peers' command lines up to "-e": an 80x24 window with no user configuration.
PEER_COMMANDS = {
    "xterm": ["xterm", "-geometry", "80x24"],
    "alacritty": ["alacritty", "--config-file", "/dev/null", "-o", "window.dimensions.columns=80",
                  "-o", "window.dimensions.lines=24"],
    "kitty": ["kitty", "--config", "NONE", "-o", "initial_window_width=80c", "-o",
              "initial_window_height=24c", "-o", "remember_window_size=no"],
}
CPR_REPLY = re.compile(rb"(?:\x1b\[|\x9b)(\d+);(\d+)R")
IAC, SB, SE = 0xFF, 0xFA, 0xF0
KEY = b"Z"  # typed during the flood; the terminals' replies to the streams never contain it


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
        self.keys = []  # arrival time of each KEY byte after `armed`
        self.key_arrived = threading.Condition()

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
            if KEY in data:
                with self.key_arrived:
                    self.keys += [now] * data.count(KEY)
                    self.key_arrived.notify_all()
            self.buffer += data
            match = CPR_REPLY.search(self.buffer)
            if match and not self.answered.is_set():
                self.answer_time = now
                self.answer = (int(match.group(1)), int(match.group(2)))
                self.answered.set()


    def key_count(self):
        with self.key_arrived:
            return len(self.keys)

    def wait_key(self, n, timeout):
        """Arrival time of the n-th KEY byte, or None after `timeout` seconds."""
        with self.key_arrived:
            if self.key_arrived.wait_for(lambda: len(self.keys) >= n, timeout):
                return self.keys[n - 1]
        return None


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
    return PEER_COMMANDS[terminal] + ["-e", "socat", "STDIO,raw,echo=0", f"TCP:127.0.0.1:{port}"]


class Connected:
    """A terminal started on a connection to a fresh local server; ends both on exit."""

    def __init__(self, terminal, args, env, log):
        self.terminal = terminal
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.server.settimeout(60)
        port = self.server.getsockname()[1]
        self.proc = subprocess.Popen(terminal_command(terminal, args.brindlark, port), env=env,
                                     stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                     start_new_session=True)
        self.conn = None

    def __enter__(self):
        try:
            self.conn, _ = self.server.accept()
        except socket.timeout:
            self.__exit__()
            raise RuntimeError(f"{self.terminal} did not connect within a minute")
        self.reader = Reader(self.conn)
        self.reader.start()
        return self

    def __exit__(self, *exc):
        if self.conn is not None:
            self.conn.close()
        self.server.close()
        stop(self.proc)


def run_once(terminal, stream, args, env, log):
    with Connected(terminal, args, env, log) as c:
        time.sleep(args.settle)  # window mapped, negotiation over
        c.reader.armed.set()
        start = time.perf_counter()
        c.conn.sendall(stream)
        c.conn.sendall(b"\x1b[6n")
        sent = time.perf_counter()
        if not c.reader.answered.wait(args.timeout):
            raise RuntimeError(f"{terminal}: no cursor position report within {args.timeout} s")
        return c.reader.answer_time - start, sent - start, c.reader.answer


def type_key(pid, env):
    """Focuses the terminal's window and types KEY through the X test extension."""
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                             capture_output=True, text=True).stdout.split()
    if windows:
        subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1]], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.perf_counter()
    subprocess.run(["xdotool", "key", KEY.decode()], env=env)
    return start


def typing_latencies(terminal, flood, args, env, log):
    """Latencies (s) of keys typed while the terminal takes in `flood`, and whether the
    flood was still arriving when the last key reached the server."""
    with Connected(terminal, args, env, log) as c:
        time.sleep(args.settle)
        c.reader.armed.set()
        done = threading.Event()

        def send():
            try:
                c.conn.sendall(flood)
                c.conn.sendall(b"\x1b[6n")
            except OSError:
                pass
            done.set()

        threading.Thread(target=send, daemon=True).start()
        latencies = []
        # The X test extension's key goes to the process group's window: kitty and alacritty
        # run socat as a child, so the window belongs to the terminal's own pid.
        for _ in range(args.keys):
            time.sleep(args.key_interval)
            if done.is_set() or c.reader.answered.is_set():
                break
            seen = c.reader.key_count()
            pressed = type_key(c.proc.pid, env)
            arrived = c.reader.wait_key(seen + 1, 5.0)
            latencies.append(None if arrived is None else arrived - pressed)
        flooding = not c.reader.answered.is_set()
        return latencies, flooding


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
    parser.add_argument("--typing", type=float, metavar="MB", help="also measure typing during an MB-megabyte flood")
    parser.add_argument("--keys", type=int, default=10, help="keys typed during the flood")
    parser.add_argument("--key-interval", type=float, default=0.1, help="seconds between typed keys")
    args = parser.parse_args()
    streams = args.stream or STREAMS
    terminals = args.terminal or TERMINALS
    needed = [PEER_COMMANDS[t][0] for t in terminals if t in PEER_COMMANDS] + (["xdotool"] if args.typing else [])
    missing = [p for p in needed if not shutil.which(p)]
    if missing:
        sys.exit(f"bench_display: {' '.join(missing)} missing; run bench/install-deps")

    xvfb = None
    display = args.display
    if not display:
        xvfb, display = start_xvfb()
    # The peers draw through OpenGL: Mesa's software renderer under Xvfb.
    env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="bench-display-"))
    log = open(os.path.join(tempfile.gettempdir(), "bench_display.log"), "ab")

    data = {}
    for name in streams:
        with open(os.path.join(args.streams, name + ".bin"), "rb") as f:
            data[name] = f.read()
    best = {}
    answers = {}
    try:
        print(f"display {display}, best of {args.runs}, interleaved; "
              f"time = first byte sent .. cursor position report received")
        for run in range(args.runs):
            for name in streams:
                for terminal in terminals:
                    elapsed, sent, answer = run_once(terminal, data[name], args, env, log)
                    print(f"  run {run + 1} {name:7} {terminal:9}: {elapsed:8.3f} s "
                          f"(all sent after {sent:.3f} s, report {answer[0]};{answer[1]})", flush=True)
                    best[(name, terminal)] = min(elapsed, best.get((name, terminal), elapsed))
                    answers.setdefault(name, set()).add(answer)
        if args.typing:
            print_typing(terminals, args, env, log, data)
    finally:
        log.close()
        if xvfb is not None:
            stop_plain(xvfb)
    if best:
        print_table(streams, terminals, data, best, answers)


def print_table(streams, terminals, data, best, answers):
    print()
    header = f"{'stream':8} {'MB':>6}"
    for t in terminals:
        header += f" | {t[:9]:>9} MB/s"
    ratio_to = [t for t in terminals if t != "brindlark"] if "brindlark" in terminals else []
    for t in ratio_to:
        header += f" | vs {t[:9]:>9}"
    print(header)
    for name in streams:
        size = len(data[name])
        line = f"{name:8} {size / 1e6:6.1f}"
        for t in terminals:
            line += f" | {size / 1e6 / best[(name, t)]:14.1f}"
        for t in ratio_to:
            line += f" | {best[(name, t)] / best[(name, 'brindlark')]:12.2f}"
        same = "same report" if len(answers[name]) == 1 else f"REPORTS DIFFER {sorted(answers[name])}"
        print(f"{line}   {same}")
    if ratio_to:
        print("vs X = Brindlark throughput / X's throughput (X's best time / Brindlark's best time)")


def print_typing(terminals, args, env, log, data):
    flood = (data.get("plain") or next(iter(data.values())))
    size = int(args.typing * 1e6)
    flood = (flood * (size // len(flood) + 1))[:size]
    print(f"\ntyping during a {args.typing:g} MB flood of the plain stream: "
          f"key press (xdotool) .. its byte at the server")
    for terminal in terminals:
        latencies, flooding = typing_latencies(terminal, flood, args, env, log)
        got = [x for x in latencies if x is not None]
        lost = len(latencies) - len(got)
        if not got:
            print(f"  {terminal:9}: no key arrived ({len(latencies)} typed)")
            continue
        print(f"  {terminal:9}: {len(got)} keys, median {sorted(got)[len(got) // 2] * 1e3:6.1f} ms, "
              f"max {max(got) * 1e3:6.1f} ms, {sum(x > 0.05 for x in got)} over 50 ms"
              + (f", {lost} not arrived within 5 s" if lost else "")
              + ("" if flooding else " (the flood ended before the last key)"))


def stop_plain(proc):
    proc.terminate()
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


if __name__ == "__main__":
    main()
