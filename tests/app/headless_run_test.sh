#!/usr/bin/env bash
# End-to-end runs of the program through the headless front end.
set -u
tarno=$(realpath "$1")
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

# Esc at the menu ends the program normally; the screen is cleared on the way out.
printf '<screen menu> <Esc>\n' > "$work/esc.keys"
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

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "headless runs: all as expected"
