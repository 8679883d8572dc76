#!/usr/bin/env bash
# Twenty sessions in one main window, each a Telnet connection to a local host that sends it
# MB megabytes of mixed output at once (default 20), while a timer on the UI thread resizes and
# scrolls the windows: prints how long the sessions took to take in their streams and the
# longest gap between the timer's 10 ms ticks (how long the UI thread was unable to answer).
# Runs the test program tests/ui/tst_manysessions, which also checks every final page.
# Not a test: CI never runs it.
#
#   bench/bench_sessions.sh [BUILD_DIR] [MB] [RUNS]
set -euo pipefail
build=${1:-build}
mb=${2:-20}
runs=${3:-3}
for run in $(seq "$runs"); do
  BRINDLARK_FLOOD_MB=$mb QT_QPA_PLATFORM=offscreen \
    "$build/tests/ui/tst_manysessions" everySessionEndsWithItsStreamsPage 2>&1 |
    sed -n 's/.*everySessionEndsWithItsStreamsPage() //p; /FAIL/p'
done
