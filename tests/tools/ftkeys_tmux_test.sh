#!/usr/bin/env bash
# Runs the key checker for real in a tmux pane at 80 x 24 and 80 x 30, presses keys with
# tmux and reads what the pane shows.
set -u
ftkeys=$(realpath "$1")
# One tmux server per size, so that a server still going away never meets the next one.
sock=""
. "$(dirname "$0")/../tmux_lib.sh"
trap tmux_done EXIT
failures=0

fail() { echo "FAIL ($rows rows): $*"; failures=$((failures + 1)); }


# press "expected KeyCode" "expected extended" tmux-key-arguments...
press() {
  local code=$1 ext=$2
  shift 2
  tm send-keys -t t "$@"
  if ! wait_for "Last key: KeyCode +$code \(0x[0-9A-F]{2}\)  extended $ext "; then
    fail "keys '$*' should give $code extended $ext; pane shows: $(tm capture-pane -p -t t | grep 'Last key')"
  fi
  # A different key in between, so the next check cannot pass on a stale line.
  tm send-keys -t t -l '~'
  wait_for "Last key: KeyCode +126 " || fail "the separator key did not arrive"
}

for rows in 24 30; do
  sock="ftkeys-test-$$-$rows"
  tm new-session -d -s t -x 80 -y "$rows" "env LANG=C.UTF-8 LC_ALL=C.UTF-8 $ftkeys"
  tm set-option -g escape-time 10 >/dev/null
  if ! wait_for "key and screen checker"; then
    fail "ftkeys did not start"
    continue
  fi
  # The character chart shows box drawing as box drawing.
  chart=$(tm capture-pane -p -t t)
  echo "$chart" | grep -q "║ ╗ ╝" || fail "double-line box characters (BA-BC) missing from the chart"
  echo "$chart" | grep -q "└ ┴ ┬ ├ ─ ┼" || fail "single-line box characters (C0-C5) missing"
  echo "$chart" | grep -q "░ ▒ ▓ │" || fail "shades and the vertical line (B0-B3) missing"

  press 187 yes F1
  press 173 yes M-x
  press 132 yes C-PPage
  press 143 yes BTab
  press 243 yes C-Left
  press 232 yes M-F1
  press 8 no BSpace
  press 3 no C-c
  press 128 no -l 'Ç'
  press 173 yes -l 'ø'  # Alt-x as a terminal with an eight-bit meta key sends it
  # A lone Esc is reported on its own, well within 100 ms of the timeout.
  start=$(date +%s%N)
  tm send-keys -t t Escape
  wait_for "Last key: KeyCode +27 " || fail "a lone Esc was not reported"
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$elapsed" -lt 1000 ] || fail "a lone Esc took ${elapsed} ms"
  echo "lone Esc at $rows rows seen after ${elapsed} ms (poll granularity included)"
  # Esc twice ends it, and the pane's program is gone.
  tm send-keys -t t Escape
  for _ in $(seq 1 60); do
    tm list-panes -t t -F '#{pane_dead}' 2>/dev/null | grep -q 0 || break
    sleep 0.05
  done
  tm has-session -t t 2>/dev/null && fail "ftkeys did not end after Esc twice"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "ftkeys in tmux: all keys and the chart as expected"
