#!/usr/bin/env bash
# Kill -9 at random points: scripted runs add records one after another (and delete one), the
# program is killed with SIGKILL at a random moment, and afterwards the verifier must find
# data and index consistent, with the completed adds present as an unbroken prefix of the
# script's order.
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

for run in $(seq 1 "$runs"); do
  rm -rf "$work/data"
  mkdir -p "$work/data"
  "$files" forms "$work/data"
  (cd "$work/data" && exec "$tarno" --headless --keys "$work/keys" "$work/data") &
  pid=$!
  sleep "0.0$((RANDOM % 60))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # Killed before the files were made: nothing had completed.
  [ -e "$work/data/TARNO1.DAT" ] || continue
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
done

if [ "$failures" -gt 0 ]; then
  echo "$failures of $runs runs failed (seed $seed)"
  exit 1
fi
echo "kill9: all $runs runs consistent"
