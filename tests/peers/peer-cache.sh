# Where the telnet daemons for the tests are kept: unpacked from their Debian packages by
# fetch-telnet-daemons, never installed, so that no system service is set up or started.
# Sourced by the scripts in this folder.
peer_cache="${BRINDLARK_PEER_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/brindlark-peers}"
busybox_bin="$peer_cache/busybox-static/bin/busybox"
inetutils_telnetd_bin="$peer_cache/inetutils-telnetd/usr/sbin/telnetd"
