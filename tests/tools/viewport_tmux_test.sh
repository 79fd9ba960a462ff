#!/usr/bin/env bash
# The window checker in tmux panes of 80 x 25, 80 x 24 and too small: at 80 x 24 the
# desktop-fill row 25 is left out and the title row stays; a pane below 80 x 24 shows one
# line with the size needed until it is resized.
set -u
ftwindows=$(realpath "$1")
sock=""
. "$(dirname "$0")/../tmux_lib.sh"
# Each server is killed and its socket file removed, so nothing is left behind.
cleanup() {
  for s in 25 24 small; do
    tmux -L "viewport-test-$$-$s" kill-server 2>/dev/null
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/viewport-test-$$-$s"
  done
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL ($size): $*"; failures=$((failures + 1)); }
run="env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color $ftwindows"

for size in 25 24; do
  sock="viewport-test-$$-$size"
  tm new-session -d -s t -x 80 -y "$size" "$run"
  wait_for "Gamma" || fail "the windows did not appear"
  pane=$(tm capture-pane -p -t t)
  echo "$pane" | head -1 | grep -q "ftwindows - window checker" || fail "the title row is not the top row"
  [ "$(echo "$pane" | wc -l)" -eq "$size" ] || fail "the pane does not show $size rows"
  echo "$pane" | tail -1 | grep -qE '^░{80}$' || fail "the bottom row is not the desktop fill"
  tm kill-server 2>/dev/null
done

size=small
sock="viewport-test-$$-small"
tm new-session -d -s t -x 79 -y 24 "$run"
wait_for "The terminal is 79 x 24: make it at least 80 x 24" || fail "no size line in a 79 x 24 pane"
[ "$(tm capture-pane -p -t t | grep -c .)" -eq 1 ] || fail "more than the one line shown"
tm resize-window -t t -x 80 -y 24
wait_for "Gamma" || fail "the windows did not come back after the resize"
tm capture-pane -p -t t | grep -q "The terminal is" && fail "the size line is still there"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "viewport in tmux: 80 x 25, 80 x 24 and a small pane as expected"
