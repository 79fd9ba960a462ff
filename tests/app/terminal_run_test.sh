#!/usr/bin/env bash
# Runs the program in a real terminal (a tmux pane) and checks that every way out gives
# the terminal back exactly as it was: the same stty settings, the primary screen, a
# visible cursor in the terminal's own colour (the program sets one of its own). Ways
# out: Esc at the menu, SIGTERM and SIGHUP while it waits; and a stop with SIGTSTP and
# the return with fg.
set -u
tarno=$(realpath "$1")
work=$(mktemp -d)
# One tmux server per run, so that a server still going away never meets the next one.
sock=""
. "$(dirname "$0")/../tmux_lib.sh"
trap 'tmux_done; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL ($how): $*"; failures=$((failures + 1)); }

wait_for_file() {
  for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.05; done
  return 1
}

# The pane's raw output goes to $work/raw from before the program starts: the session's
# command waits for $work/go, made once the pipe is in place.
start_piped() {
  rm -f "$work/raw" "$work/go"
  tm new-session -d -s t -x 80 -y 24 "while [ ! -e $work/go ]; do sleep 0.02; done; $1"
  tm pipe-pane -o -t t "cat >> $work/raw"
  touch "$work/go"
}

# Whether the raw output sets the cursor colour (OSC 12) and, after the last time it does,
# gives it back (OSC 112): the state a way out must leave. Waits a moment for the pipe.
colour_given_back() {
  for _ in $(seq 1 40); do
    perl -0777 -ne 'my $set = rindex($_, "\e]12;rgb:ff/80/00\e\\");
      exit($set >= 0 && rindex($_, "\e]112\e\\") > $set ? 0 : 1)' "$work/raw" 2>/dev/null &&
      return 0
    sleep 0.05
  done
  return 1
}

for how in esc term hup; do
  rm -f "$work"/before "$work"/after "$work"/pid "$work"/rc
  mkdir -p "$work/data"
  sock="tarno-run-$$-$how"
  # The shell records the terminal, runs the program, records the terminal again.
  start_piped "cd $work/data; stty -a > $work/before; $tarno & echo \$! > $work/pid; wait \$!; echo \$? > $work/rc; stty -a > $work/after; sleep 30"
  wait_for_file "$work/pid" || { fail "did not start"; continue; }
  pid=$(cat "$work/pid")
  for _ in $(seq 1 60); do
    tm capture-pane -p -t t | grep -q "Internal Ballistics" && break
    sleep 0.05
  done
  [ "$(tm display -p -t t '#{alternate_on}')" = 1 ] || fail "not on the alternate screen while running"
  case $how in
    esc) tm send-keys -t t Escape; sleep 0.3; tm send-keys -t t Enter ;;  # Esc, then Y to quit
    term) kill -TERM "$pid" ;;
    hup) kill -HUP "$pid" ;;
  esac
  wait_for_file "$work/after" || { fail "did not end"; continue; }
  [ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc")"
  cmp -s "$work/before" "$work/after" || fail "stty settings changed: $(diff "$work/before" "$work/after")"
  [ "$(tm display -p -t t '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  [ "$(tm display -p -t t '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
  colour_given_back || fail "the cursor colour was not set, or not given back"
  tm kill-server 2>/dev/null
done

# SIGTSTP stops the program with the terminal given back; fg brings it back in raw mode,
# repainted. Job control needs an interactive shell.
how=tstp
sock="tarno-run-$$-$how"
rm -f "$work"/before "$work"/after
start_piped "bash --norc --noprofile -i"
sleep 0.3
tm send-keys -t t "cd $work/data && stty -a > $work/before && $tarno; stty -a > $work/after" Enter
for _ in $(seq 1 60); do
  tm capture-pane -p -t t | grep -q "Internal Ballistics" && break
  sleep 0.05
done
pid=$(pgrep -P "$(tm display -p -t t '#{pane_pid}')" -x tarno)
if [ -z "$pid" ]; then
  fail "did not start"
else
  kill -TSTP "$pid"
  sleep 0.3
  grep -q '^State:.*T' "/proc/$pid/status" || fail "not stopped by SIGTSTP"
  [ "$(tm display -p -t t '#{alternate_on}')" = 0 ] || fail "stopped on the alternate screen"
  colour_given_back || fail "the cursor colour was not given back at the stop"
  : > "$work/raw"
  tm send-keys -t t "fg" Enter
  for _ in $(seq 1 60); do
    tm capture-pane -p -t t | grep -q "Internal Ballistics" && break
    sleep 0.05
  done
  [ "$(tm display -p -t t '#{alternate_on}')" = 1 ] || fail "not back on the alternate screen"
  tm capture-pane -p -t t | grep -q "Internal Ballistics" || fail "not repainted after fg"
  tm send-keys -t t Escape
  sleep 0.3
  tm send-keys -t t Enter
  wait_for_file "$work/after" || fail "did not end after fg and Esc"
  colour_given_back || fail "the cursor colour was not set again after fg, or not given back"
  cmp -s "$work/before" "$work/after" || fail "stty settings changed: $(diff "$work/before" "$work/after")"
fi
tm kill-server 2>/dev/null

# Keys typed while the terminal is too small reach nothing behind the notice: Ins and a
# digit there neither open the form nor land in it. The resize back still acts (the screen
# returns), and keys work again from then on.
how=small
sock="tarno-run-$$-$how"
tm new-session -d -s t -x 80 -y 24 "cd $work/data; $tarno; sleep 30"
if ! wait_for "Internal Ballistics"; then
  fail "did not start"
else
  tm resize-window -t t -x 60 -y 20
  wait_for "make it at least 80 x 24" || fail "no notice at 60 x 20"
  tm send-keys -t t IC 7
  sleep 0.3
  tm resize-window -t t -x 80 -y 24
  wait_for "Internal Ballistics" || fail "the screen did not come back at 80 x 24"
  sleep 0.3
  tm capture-pane -p -t t | grep -q "F10 - Accept" && fail "Ins typed during the notice opened the form"
  tm send-keys -t t IC
  wait_for "F10 - Accept" || fail "Ins after the notice did not open the form"
fi
tm kill-server 2>/dev/null

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "terminal runs: the terminal was given back intact every time"
