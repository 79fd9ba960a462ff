# Pieces shared by the tests that run a program in a tmux pane. Source it, then set
# $sock to the name of the test's own tmux server before the first tm call, and call
# tmux_done on the way out (in the EXIT trap).

# The servers' sockets live in a folder of this test's own, removed by tmux_done, so that
# no socket file outlives the test (a server that has been killed leaves its socket).
TMUX_TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/tarno-tmux.XXXXXX")
export TMUX_TMPDIR

# Ends every tmux server this test started and removes their sockets.
tmux_done() {
  local s
  for s in "$TMUX_TMPDIR"/tmux-*/*; do
    [ -S "$s" ] && tmux -S "$s" kill-server 2>/dev/null
  done
  rm -rf "$TMUX_TMPDIR"
}

# tmux on the test's own server, without the user's configuration.
tm() { tmux -L "$sock" -f /dev/null "$@"; }

# Waits until the plain text of pane t shows the pattern (grep -E), up to about 3 seconds.
wait_for() {
  for _ in $(seq 1 60); do
    tm capture-pane -p -t t 2>/dev/null | grep -qE -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
