# The test user of the peers that log in: "brindlark" with the password "login-secret" and
# the shell peer-shell (prompt "peer> "). Sourced by the scripts in this folder, which run
# their server as root in a mount namespace of its own (unshare -m, private propagation).
#   peer_user_files DIR HOME
# writes DIR/passwd (the machine's users and the test user, whose home is HOME), DIR/shadow,
# DIR/record-shells (the machine's shells and peer-shell) and empty log-in records, and sets `binds`
# to the commands that mount them over /etc/passwd, /etc/shadow, /etc/shells and the
# machine's log-in records, so that the machine's own files are neither read for the log-in
# nor changed by it.
peer_user=brindlark
# crypt(3) SHA-512 of "login-secret".
peer_user_hash='$6$brindlarkpeer$FZMFbGHxtATTpxn1MpLfGgYXtrP0o2QdziScFvbr2JdJDEMESBlU3aFX9jWFWoLuB/JGKq2u7Eaa8djxosDz5.'

peer_user_files() {
  local dir="$1" home="$2" shell
  shell="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/peer-shell"
  grep -v "^$peer_user:" /etc/passwd >"$dir/passwd"
  echo "$peer_user:x:4242:65534:Brindlark test user:$home:$shell" >>"$dir/passwd"
  echo "$peer_user:$peer_user_hash:19000:0:99999:7:::" >"$dir/shadow"
  chmod 600 "$dir/shadow"
  { cat /etc/shells 2>/dev/null || true; echo "$shell"; } >"$dir/record-shells"
  binds="mount --bind '$dir/passwd' /etc/passwd && mount --bind '$dir/shadow' /etc/shadow"
  local record
  for record in /etc/shells /var/run/utmp /var/log/wtmp /var/log/btmp /var/log/lastlog; do
    [ -e "$record" ] || continue
    [ "$record" = /etc/shells ] || : >"$dir/record-$(basename "$record")"
    binds="$binds && mount --bind '$dir/record-$(basename "$record")' '$record'"
  done
}
