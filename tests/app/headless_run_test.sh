#!/usr/bin/env bash
# End-to-end runs of the program through the headless front end.
set -u
tarno=$(realpath "$1")
ftkeys=$(realpath "$2")
ftwindows=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# An empty key script: the run ends orderly with exit code 0 and leaves its final screen.
: > "$work/empty.keys"
mkdir -p "$work/data"
(cd "$work/data" && "$tarno" --headless --keys "$work/empty.keys" --screen-out "$work/out1")
rc=$?
[ "$rc" -eq 0 ] || fail "empty script: exit code $rc"
[ -s "$work/out1/final.txt" ] || fail "empty script: no final.txt"
[ -s "$work/out1/final.attr" ] || fail "empty script: no final.attr"
[ "$(wc -l < "$work/out1/final.txt")" -eq 25 ] || fail "final.txt should have 25 rows"
grep -q "$work/data/TARNO" "$work/out1/final.txt" || fail "the menu should show the program line"

# Esc at the menu and Enter on the quit question (answer Y) end the program normally; the
# screen is cleared on the way out.
printf '<screen menu> <Esc> <Enter>\n' > "$work/esc.keys"
"$tarno" --headless --keys "$work/esc.keys" --screen-out "$work/out2" --rows 30 "$work/data"
rc=$?
[ "$rc" -eq 0 ] || fail "Esc: exit code $rc"
grep -q "TARNO" "$work/out2/menu.txt" || fail "Esc: the menu screen was not shown"
[ "$(wc -l < "$work/out2/menu.txt")" -eq 30 ] || fail "--rows 30 should give 30 rows"
if grep -q '[^ ]' "$work/out2/final.txt"; then fail "Esc: the final screen should be blank"; fi

# A path that expands to nothing: error tone, message for 4 seconds, normal end.
long=$(printf 'x%.0s' $(seq 1 300))
printf '<wait 1> <screen err> <wait 5>\n' > "$work/err.keys"
"$tarno" --headless --keys "$work/err.keys" --screen-out "$work/out3" --tones-out "$work/tones" "$long"
rc=$?
[ "$rc" -eq 0 ] || fail "invalid path: exit code $rc"
grep -q "You have supplied an invalid path - Program Aborted" "$work/out3/err.txt" ||
  fail "invalid path: message not shown"
grep -q " 897 500" "$work/tones" || fail "invalid path: no error tone in the log"

# SIGTERM ends a headless run the orderly way as well: exit code 0 and a final screen.
for _ in $(seq 1 30); do printf '<wait 86400> '; done > "$work/long.keys"
"$tarno" --headless --keys "$work/long.keys" --screen-out "$work/out4" "$work/data" &
pid=$!
sleep 0.3
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "SIGTERM: exit code $rc"
[ -s "$work/out4/final.txt" ] || fail "SIGTERM: no final screen"

# Malformed front-end options are refused before anything starts.
"$tarno" --headless --rows 7 2>/dev/null && fail "--rows 7 should be refused"
"$tarno" --headless --keys "$work/missing.keys" 2>/dev/null && fail "a missing key script should be refused"
printf '<NoSuchKey>\n' > "$work/bad.keys"
msg=$("$tarno" --headless --keys "$work/bad.keys" 2>&1)
[ $? -eq 2 ] || fail "a bad key script should exit with 2"
echo "$msg" | grep -q "line 1" || fail "a bad key script should name the line: $msg"

# Runs that could only lose their input or output are refused before anything runs: exit
# code 2 and one line on standard error naming the fault, nothing on standard output.
# refused "what the line must contain" command...
refused() {
  local want=$1
  shift
  local out err rc
  out=$(timeout 20 "$@" 2>"$work/err")
  rc=$?
  err=$(cat "$work/err")
  [ "$rc" -eq 2 ] || fail "$*: exit code $rc, not 2"
  [ -z "$out" ] || fail "$*: printed on standard output: $out"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$*: more than one line: $err"
  case "$err" in *"$want"*) ;; *) fail "$*: '$err' does not say '$want'" ;; esac
}
refused "/dev/zero is larger than 16 MiB" "$tarno" --headless --keys /dev/zero "$work/data"
refused "on standard input is larger than 16 MiB" \
  bash -c 'yes "<Enter>" | "$0" --headless --keys - "$1"' "$tarno" "$work/data"
refused "the key script $work is a folder" "$tarno" --headless --keys "$work" "$work/data"
refused "cannot write in the folder /proc" \
  "$tarno" --headless --keys "$work/empty.keys" --screen-out /proc "$work/data"
refused "cannot write the tone log $work" \
  "$tarno" --headless --keys "$work/empty.keys" --tones-out "$work" "$work/data"

# Tone writes that fail during the run: reported once, and the run cannot end in success.
printf '<wait 5>\n' > "$work/wait.keys"
msg=$("$tarno" --headless --keys "$work/wait.keys" --tones-out /dev/full "$long" 2>&1)
rc=$?
[ "$rc" -eq 2 ] || fail "tone log on /dev/full: exit code $rc"
[ "$msg" = "tarno: cannot write the tone log /dev/full: No space left on device" ] ||
  fail "tone log on /dev/full: $msg"

# A mistyped long option in a scripted run is named; the program's own options are not.
msg=$("$tarno" --headless --screenout "$work/o" --keys "$work/empty.keys" 2>&1)
[ $? -eq 2 ] || fail "--screenout should be refused"
[ "$(echo "$msg" | head -1)" = "tarno: unknown option --screenout" ] || fail "--screenout: $msg"
(cd "$work/data" && "$tarno" --headless --keys "$work/empty.keys" -NOSUCH) ||
  fail "an unknown single-dash option should be left to the program"

# Each tool describes itself.
for tool in "$ftkeys" "$ftwindows"; do
  name=$(basename "$tool")
  help=$("$tool" --help)
  [ $? -eq 0 ] || fail "$name --help: exit code not 0"
  echo "$help" | head -1 | grep -qE "^usage: $name( |$)" || fail "$name --help: $(echo "$help" | head -1)"
  echo "$help" | grep -q "tarno" && fail "$name --help speaks of the main program"
  msg=$("$tool" --headless --nope 2>&1)
  [ "$(echo "$msg" | head -1)" = "$name: unknown option --nope" ] || fail "$name --nope: $msg"
done

# An unknown terminal type is called unknown, with something to try.
msg=$(env TERM=no-such-terminal-type TERMINFO=/nonexistent HOME=/nonexistent "$tarno" 2>&1 </dev/null)
rc=$?
[ "$rc" -eq 2 ] || fail "unknown TERM: exit code $rc"
echo "$msg" | grep -q "TERM=no-such-terminal-type is unknown.*try TERM=xterm-256color" ||
  fail "unknown TERM: $msg"
msg=$(env TERM=$'evil\e]2;x\a' TERMINFO=/nonexistent HOME=/nonexistent "$tarno" 2>&1 </dev/null)
[ "$msg" = "${msg//$'\e'/}" ] || fail "a control character of TERM reached the terminal"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "headless runs: all as expected"
