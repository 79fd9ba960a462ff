#!/usr/bin/env bash
# The shipped manual read page by page in a real terminal (tmux): every page comes up with
# its status line, frames and arrows show as box-drawing and arrow characters, the
# overview and the index answer their keys, and Esc leaves the viewer. Then the program
# itself: F1 on a form field, F1 in its help opens the manual, Esc goes back to the help
# and Esc again to the form.
set -u
ftman=$(realpath "$1")
manual=$(realpath "$2")
tarno=$(realpath "$3")
work=$(mktemp -d)
sock="ftman-test-$$"
. "$(dirname "$0")/../tmux_lib.sh"
trap 'tmux_done; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tm new-session -d -s t -x 80 -y 25 "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color $ftman $manual"
wait_for "Page   1, \[" || fail "the first page did not appear"
pages=$(tm capture-pane -p -t t | grep -oE "Page +1, \[[0-9]+\]" | grep -oE "\[[0-9]+\]" | tr -d '[]')
[ -n "$pages" ] || { fail "no page count on the status line"; pages=1; }
tm capture-pane -p -t t | grep -q "┌.*TARNO On-Line Manual.*┐" || fail "the title is not in the top frame line"
tm capture-pane -p -t t | grep -q "├──" || fail "the joined frame between text and status is missing"
for p in $(seq 2 "$pages"); do
  tm send-keys -t t PgDn
  wait_for "Page +$p, \[$pages\]" || fail "page $p did not come up"
  # A page longer than the window says so with the down arrow; End shows its last lines.
  if tm capture-pane -p -t t | grep -q "More Text On This Page ↓"; then
    tm send-keys -t t End
    wait_for "↑ More Text On This Page" || fail "End on page $p did not scroll"
  fi
done
tm send-keys -t t PgDn
sleep 0.2
tm capture-pane -p -t t | grep -qE "Page +$pages, \[$pages\]" || fail "PgDn went past the last page"
tm send-keys -t t C-Home
wait_for "Page +1, \[$pages\]" || fail "Ctrl-Home did not go back to the first chapter"
tm send-keys -t t F8
wait_for "Getting started\.\.\.\." || fail "the overview did not come up"
tm send-keys -t t Down Down Enter
wait_for "Page +3, \[$pages\]" || fail "the overview's third entry did not lead to page 3"
tm send-keys -t t F9
wait_for "«A»" || fail "the index did not come up"
tm send-keys -t t s c r
wait_for 'Search For"SCR" ' || fail "typing in the index did not search"
tm send-keys -t t Enter
wait_for "THE SCREEN SAVER" || fail "the index did not lead to the screen saver's page"
tm send-keys -t t Escape
for _ in $(seq 1 60); do
  tm has-session -t t 2>/dev/null || break
  sleep 0.05
done
tm has-session -t t 2>/dev/null && fail "the viewer did not end on Esc"

tm new-session -d -s t -x 80 -y 25 \
  "cd $work && env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color $tarno"
wait_for "Alt-X Quit" || fail "the program did not start"
tm send-keys -t t Insert
wait_for "F10 - Accept" || fail "Ins did not open the form"
tm send-keys -t t F1
wait_for "F1-Online Manual" || fail "F1 on NAME did not show its help"
# The form and the help (rows 4 to 22): the header above has a running clock.
help=$(tm capture-pane -p -t t | sed -n 4,22p)
tm send-keys -t t F1
wait_for "Page +1, \[$pages\]" || fail "F1 in the field help did not open the manual"
tm send-keys -t t PgDn
wait_for "Page +2, \[$pages\]" || fail "PgDn in the manual from the program did not turn"
tm send-keys -t t Escape
wait_for "F1-Online Manual" || fail "Esc in the manual did not go back to the help"
sleep 0.2
[ "$(tm capture-pane -p -t t | sed -n 4,22p)" = "$help" ] || fail "the help did not come back as it was"
tm send-keys -t t Escape
sleep 0.3
tm capture-pane -p -t t | grep -q "F1-Online Manual" && fail "Esc in the help did not end it"
tm capture-pane -p -t t | grep -q "F10 - Accept" || fail "the form is not back after the help"
tm send-keys -t t Escape
wait_for "Browse" || fail "Esc did not leave the form"
tm send-keys -t t M-x
wait_for "Quit Database" || fail "Alt-X did not ask to quit"
tm send-keys -t t Enter  # the answer Y stands already
for _ in $(seq 1 60); do
  tm has-session -t t 2>/dev/null || break
  sleep 0.05
done
tm has-session -t t 2>/dev/null && fail "the program did not end"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "the manual in tmux: $pages pages read, overview and index work, reached from the form"
