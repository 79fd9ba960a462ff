#!/usr/bin/env bash
# Kill -9 at random points: scripted runs add records one after another (and delete one), the
# program is killed with SIGKILL at a random moment, and afterwards the program must start
# again on the files and the verifier must find data and index consistent, with the
# completed adds present as an unbroken prefix of the script's order.
#
#   kill9_test.sh TARNO APP_FILES [RUNS]
set -u
tarno=$(realpath "$1")
files=$(realpath "$2")
runs=${3:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
seed=${KILL9_SEED:-$RANDOM}
RANDOM=$seed
echo "kill9: seed $seed, $runs runs"

load='"62.0" <Enter> "168" <Enter> "44.0" <Enter> "0.308" <Enter> <Enter> "2650" <Enter> "24.0" <Enter> "2.0" <Enter> "0.3"'
script=""
expected=()
for i in $(seq -w 1 40); do
  script+="<Ins> \"LOAD$i\" <Enter> $load <F10> "
  expected+=("LOAD$i")
done
script+="<Home> <Del> \"Y\" "
printf '%s\n' "$script" > "$work/keys"
printf '%s\n' '<screen restart> <Esc> <Enter>' > "$work/restart.keys"

# restarts RUN: whatever the moment of the kill, the program starts again on what it left and
# quits cleanly, without the message that the files cannot be opened.
restarts() {
  rm -rf "$work/restart"
  if ! (cd "$work/data" && "$tarno" --headless --keys "$work/restart.keys" \
          --screen-out "$work/restart" "$work/data" > /dev/null 2>&1); then
    fail "run $1: the program does not start again after the kill"
  elif grep -q "Cannot Open or Create" "$work/restart/restart.txt" 2>/dev/null; then
    fail "run $1: after the kill the files cannot be opened"
  elif [ -e "$work/data/FTIOERR.OR" ] || grep -q "Fatal Error" "$work/restart/"*.txt 2>/dev/null; then
    fail "run $1: after the kill the program stops on a fatal error: $(head -2 "$work/data/FTIOERR.OR" 2>/dev/null)"
  fi
}

for run in $(seq 1 "$runs"); do
  rm -rf "$work/data"
  mkdir -p "$work/data"
  # The shipped menu, window and help files are found beside the program.
  (cd "$work/data" && exec "$tarno" --headless --keys "$work/keys" "$work/data") &
  pid=$!
  sleep "0.0$((RANDOM % 60))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # Killed before the files were made (the data file, made last, lacks its status record):
  # nothing had completed.
  if [ "$(stat -c %s "$work/data/TARNO1.DAT" 2>/dev/null || echo 0)" -lt 269 ]; then
    restarts "$run"
    continue
  fi
  if ! "$files" verify "$work/data" --every-record > "$work/verify.out"; then
    fail "run $run: $(head -3 "$work/verify.out")"
    continue
  fi
  mapfile -t got < <("$files" keys "$work/data")
  # The adds that completed, in order; the delete at the end may have taken the first.
  start=0
  if [ "${#got[@]}" -gt 0 ] && [ "${got[0]}" != "LOAD01" ]; then start=1; fi
  for k in "${!got[@]}"; do
    if [ "${got[$k]}" != "${expected[$((k + start))]}" ]; then
      fail "run $run: keys ${got[*]} are not the script's completed adds"
      break
    fi
  done
  restarts "$run"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures of $runs runs failed (seed $seed)"
  exit 1
fi
echo "kill9: all $runs runs consistent"
