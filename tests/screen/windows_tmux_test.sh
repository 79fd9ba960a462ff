#!/usr/bin/env bash
# The window checker for real in a tmux pane: the pane shows the frames as box-drawing
# characters, the titles, and the windows' colours; the moved and the closed window
# leave the desktop pattern behind.
set -u
ftwindows=$(realpath "$1")
sock="ftwindows-test-$$"
. "$(dirname "$0")/../tmux_lib.sh"
trap tmux_done EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }


tm new-session -d -s t -x 80 -y 25 "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color $ftwindows"
wait_for "Gamma" || fail "the three windows did not appear"
plain=$(tm capture-pane -p -t t)
coloured=$(tm capture-pane -p -e -t t)
echo "$plain" | grep -q "┌────────────Alpha─────────────┐" || fail "Alpha's top frame line with its title missing"
echo "$plain" | grep -q "╒══════════════════════════════Beta╕" || fail "Beta's double top edge missing"
echo "$plain" | grep -q "└────────────Gamma─────────────┘" || fail "Gamma's bottom line with its title missing"
echo "$plain" | grep -q "░░░│" || fail "the desktop pattern or a vertical edge is missing"
# Blue, green and red backgrounds of the three windows (SGR 44, 42, 41).
for bg in 44 42 41; do
  echo "$coloured" | grep -qE $'\e\\[([0-9]+;)*'"$bg"'[;m]' || fail "no background colour $bg in the pane"
done
# The shadows: the desktop pattern in dark grey (SGR 90) beside a frame's right edge.
echo "$coloured" | grep -qE $'│\e\\[([0-9]+;)*90m(\e\\[[0-9;]*m)*░' || fail "no shadow beside a right edge"

tm send-keys -t t Enter
wait_for "░░░░░░╒══════════════════════════════Bet│" || fail "the middle window did not move under the top one"
tm send-keys -t t Enter
wait_for "░░░░░░╒══════════════════════════════Beta╕░" || fail "closing the top window did not uncover the moved one"
tm capture-pane -p -t t | grep -q "Gamma" && fail "the closed window is still on the screen"
tm send-keys -t t Escape
for _ in $(seq 1 60); do
  tm has-session -t t 2>/dev/null || break
  sleep 0.05
done
tm has-session -t t 2>/dev/null && fail "ftwindows did not end"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "ftwindows in tmux: frames, titles and colours as expected"
