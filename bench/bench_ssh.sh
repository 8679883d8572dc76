#!/usr/bin/env bash
# Download speed of an SSH2 session: the host prints MB megabytes of text on its pseudo-
# terminal (default 200) and exits. Against the same sshd (tests/peers/ssh-server, run as
# root), for each cipher of CIPHERS (each with hmac-sha1, which the AEAD ciphers ignore; the
# server offers only that cipher, so every client uses it), the same download is timed with:
#
#   brindlark     brindlark-cli run: the bytes go through the connection into the terminal
#   openssh       OpenSSH's client (`ssh -tt`), output to /dev/null: the comparison baseline
#   openssh|cat   the same, its output through a pipe into cat, which throws it away
#   openssh|term  the same, its output through a pipe into brindlark-cli replay: OpenSSH's
#                 client feeding the same terminal as ours (80x24, automatic wrap)
#
# The last two are like-for-like references: a client whose bytes go somewhere. Each of RUNS
# rounds (default 5) runs every client once, in turn, so that a slow spell of the machine
# falls on all of them. Prints per cipher and client the best and the median wall time (log-in
# included), MB/s of the best, and the ratios of the other clients' times to ours (above 1:
# ours is faster).
# Not a test: CI never runs it. Run it under the build lock, as every benchmark:
#
#   flock /tmp/brindlark-build.lock bench/bench_ssh.sh [BUILD_DIR] [MB] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build=$(cd "${1:-$here/../build}" && pwd)
mb=${2:-200}
runs=${3:-5}
cli="$build/src/cli/brindlark-cli"
[ "$(id -u)" -eq 0 ] || { echo "bench_ssh: run as root (the test server's user logs in only then)" >&2; exit 2; }

dir=$(mktemp -d /tmp/bench-ssh-XXXXXX)
chmod 711 "$dir"   # the test user reads output.txt through it
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

read -ra ciphers <<<"${CIPHERS:-aes128-cbc chacha20-poly1305@openssh.com aes128-gcm@openssh.com}"

# The server in $dir/server on a fresh port, offering only cipher $1.
start_server() {
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  rm -rf "$dir/server" "$dir/home" && mkdir "$dir/server"   # a new host key: a new key store
  "$here/../tests/peers/ssh-server" "$dir/server" "$port" "$1" >"$dir/start.log" 2>&1 &
  server=$!
  for _ in $(seq 300); do
    grep -q "Server listening on 127.0.0.1 port $port" "$dir/server/sshd.log" 2>/dev/null && return
    sleep 0.1
  done
  echo "bench_ssh: the server did not start: $(cat "$dir/start.log")" >&2
  exit 1
}
stop_server() {
  kill "$server" && wait "$server" 2>/dev/null || true
  server=
}

# Lines of text as a shell's output would have them; the pty adds a CR to each.
head -c $((mb * 1000000)) >"$dir/output.txt" \
  < <(yes 'The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ')
chmod 644 "$dir/output.txt"
command="cat $dir/output.txt; exit"

cat >"$dir/run.bts" <<SCRIPT
term.Wait('peer> ');
term.Send('$command<CR>');
SCRIPT
printf '#!/bin/sh\necho login-secret\n' >"$dir/askpass"
chmod 700 "$dir/askpass"

ours() {
  BRINDLARK_HOME="$dir/home" PW=login-secret "$cli" run --timeout 600 --set HostType=5 \
    --set HostName=127.0.0.1 --set Port="$port" --set SshUser=brindlark --password-env PW \
    --accept-new-host-key --script "$dir/run.bts" >/dev/null 2>"$dir/ours.log"
}
# OpenSSH's client; what it takes in goes to its standard output.
ssh_client() {
  echo "$command" | SSH_ASKPASS="$dir/askpass" SSH_ASKPASS_REQUIRE=force ssh -tt -p "$port" \
    -c "$cipher" -m hmac-sha1 -o KexAlgorithms=+diffie-hellman-group1-sha1 -o HostKeyAlgorithms=+ssh-dss \
    -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR \
    -o PreferredAuthentications=password brindlark@127.0.0.1 2>"$dir/ssh.log"
}
openssh() { ssh_client >/dev/null; }
openssh_cat() { ssh_client | cat >/dev/null; }
openssh_term() { ssh_client | "$cli" replay --set NewLine=0 --set AutoWrap=1 - >/dev/null; }
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

clients=(brindlark openssh 'openssh|cat' 'openssh|term')
declare -A run_client=([brindlark]=ours [openssh]=openssh ['openssh|cat']=openssh_cat ['openssh|term']=openssh_term)
for cipher in "${ciphers[@]}"; do
  start_server "$cipher"
  for round in $(seq "$runs"); do
    for client in "${clients[@]}"; do
      echo "$cipher $client $(seconds "${run_client[$client]}")" >>"$dir/times"
    done
  done
  stop_server
done

python3 - "$dir/times" "$mb" <<'SUMMARY'
import collections, statistics, sys
times = collections.defaultdict(lambda: collections.defaultdict(list))
for line in open(sys.argv[1]):
    cipher, client, seconds = line.split()
    times[cipher][client].append(float(seconds))
mb = float(sys.argv[2])
print(f"{'cipher':32} {'client':13} {'best s':>7} {'median s':>8} {'MB/s':>7} {'ratio best':>10} {'ratio median':>12}")
for cipher, clients in times.items():
    ours = clients['brindlark']
    for client, t in clients.items():
        ratios = '' if client == 'brindlark' else \
            f"{min(t) / min(ours):10.2f} {statistics.median(t) / statistics.median(ours):12.2f}"
        print(f"{cipher:32} {client:13} {min(t):7.2f} {statistics.median(t):8.2f} {mb / min(t):7.1f} {ratios}")
print("ratio: brindlark's throughput over the client's (above 1: ours is faster); target: >= 1.0 against openssh")
SUMMARY
