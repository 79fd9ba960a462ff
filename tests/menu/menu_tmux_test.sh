#!/usr/bin/env bash
# The shipped menus in a real terminal (a tmux pane) at 80 x 25 and 80 x 24: header band,
# menu bar, form and footer all in view (a 24-row pane loses only a desktop row), a
# pull-down and an item's help open and close, and Esc in the bar asks the quit question.
set -u
tarno=$(realpath "$1")
work=$(mktemp -d)
sock=""
. "$(dirname "$0")/../tmux_lib.sh"
trap 'for r in 24 25; do tmux -L "tarno-menu-$$-$r" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL ($rows rows): $*"; failures=$((failures + 1)); }

mkdir -p "$work/data"
for rows in 25 24; do
  sock="tarno-menu-$$-$rows"
  rm -f "$work/rc"
  tm new-session -d -s t -x 80 -y "$rows" \
    "cd $work/data; env LANG=C.UTF-8 LC_ALL=C.UTF-8 $tarno; echo \$? > $work/rc; sleep 30"
  wait_for "Internal Ballistics" || { fail "the header band did not appear"; tm kill-server; continue; }
  pane=$(tm capture-pane -p -t t)
  [ "$(echo "$pane" | wc -l)" -eq "$rows" ] || fail "the pane should show $rows rows"
  echo "$pane" | grep -q "Browse↓ Records↓ Find  Options↓ Quit" || fail "no menu bar: $pane"
  echo "$pane" | grep -q "Load Calculation" || fail "no form"
  echo "$pane" | grep -q "Seating depth" || fail "the form's last input label is hidden"
  echo "$pane" | grep -q "Ins Add  Alt-S Find  F1 Help  Alt-X Quit" || fail "no footer band"
  echo "$pane" | grep -q '╚═' || fail "the form's bottom frame is hidden"
  tm send-keys -t t Enter
  wait_for "Next record      Ctrl-Right" || fail "Enter on Browse should open its pull-down"
  tm send-keys -t t F1
  wait_for "Shows the record that follows this one" || fail "F1 should show the item's help"
  tm send-keys -t t Escape
  # A pause, so that the terminal does not join Esc and Right into Alt-Right.
  sleep 0.2
  tm send-keys -t t Right
  wait_for "Add record       Ins" || fail "Right should move to the Records pull-down"
  tm send-keys -t t Escape
  sleep 0.2
  tm send-keys -t t Escape
  wait_for "Quit Database (Y/N)?" || fail "Esc in the bar should ask the quit question"
  tm send-keys -t t Enter
  for _ in $(seq 1 60); do [ -s "$work/rc" ] && break; sleep 0.05; done
  [ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "Enter on the quit question should end the program with 0"
  tm kill-server 2>/dev/null
done
[ "$failures" -eq 0 ] || exit 1
echo "menus in tmux: all as expected"
