# Pieces shared by the tests that run a program in a tmux pane. Source it, then set
# $sock to the name of the test's own tmux server before the first tm call.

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
