#!/usr/bin/env bash
# One program at a time on a data folder, with real processes:
#  - second starts, one after another, against a first program that adds records (and so
#    commits) all the while: every second one shows the start-up refusal naming the files in
#    use and ends with exit code 3; the first never sees a refusal of its own journal, ends
#    normally when told to, no FTIOERR.OR appears, and every add it completed is in the
#    files, which the verifier finds sound;
#  - programs started at the same moment on an empty folder: exactly one runs, every other
#    shows the refusal (exit code 3), none writes a report, and the set the one made is sound.
#
#   set_lock_test.sh TARNO APP_FILES
# TARNO_SECOND_STARTS (100) and TARNO_SIMULTANEOUS_STARTS (100) set the two counts.
set -u
tarno=$(realpath "$1")
files=$(realpath "$2")
seconds=${TARNO_SECOND_STARTS:-100}
together=${TARNO_SIMULTANEOUS_STARTS:-100}
work=$(mktemp -d)
running=()
cleanup() {
  for p in "${running[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export XDG_CONFIG_HOME="$work/config"

# Thirty days of virtual time: a program that has used up its keys stays until it is told.
hold=$(for _ in $(seq 1 30); do printf '<wait 86400> '; done)

# --- Second starts against a committing first program ---
load='"62.0" <Enter> "168" <Enter> "44.0" <Enter> "0.308" <Enter> <Enter> "2650" <Enter> "24.0" <Enter> "2.0" <Enter> "0.3"'
adds=20000
{
  for i in $(seq -w 1 "$adds"); do printf '<Ins> "L%s" <Enter> %s <F10>\n' "$i" "$load"; done
  printf '%s\n' "$hold"
} > "$work/first.keys"
printf '%s\n' '<wait 1> <screen refused> <wait 6>' > "$work/second.keys"

mkdir -p "$work/data"
(cd "$work/data" && exec "$tarno" --headless --keys "$work/first.keys" \
   --screen-out "$work/first" "$work/data") &
first=$!
running+=("$first")
# Under way once a few adds are in.
for _ in $(seq 1 600); do
  [ "$(stat -c %s "$work/data/TARNO1.DAT" 2>/dev/null || echo 0)" -gt $((269 * 5)) ] && break
  sleep 0.01
done
records_before=$(( $(stat -c %s "$work/data/TARNO1.DAT") / 269 - 1 ))

refused=0
for i in $(seq 1 "$seconds"); do
  out=""
  [ "$i" -eq 1 ] && out="--screen-out=$work/second"
  (cd "$work/data" && "$tarno" --headless --keys "$work/second.keys" $out "$work/data" \
     > /dev/null 2>&1)
  rc=$?
  if [ "$rc" -eq 3 ]; then
    refused=$((refused + 1))
  else
    fail "second start $i: exit code $rc, not the start-up refusal (3)"
  fi
  kill -0 "$first" 2>/dev/null || { fail "the first program ended during second start $i"; break; }
done
grep -q "The files are in use by another program" "$work/second/refused.txt" 2>/dev/null ||
  fail "the second start does not say the files are in use"

kill -TERM "$first"
wait "$first"
rc=$?
running=()
first_stops=0
[ "$rc" -eq 0 ] || { fail "first: exit code $rc"; first_stops=1; }
grep -q "Fatal Error" "$work/first/final.txt" &&
  { fail "first: it stopped on a fatal error"; first_stops=1; }
[ -e "$work/data/FTIOERR.OR" ] &&
  fail "a report was written: $(tr -d '\r' < "$work/data/FTIOERR.OR" | head -4)"
"$files" verify "$work/data" --every-record > "$work/verify.out" ||
  fail "verifier: $(head -3 "$work/verify.out")"
mapfile -t got < <("$files" keys "$work/data")
for k in "${!got[@]}"; do
  if [ "${got[$k]}" != "$(printf 'L%0*d' "${#adds}" $((k + 1)))" ]; then
    fail "the first program's adds are not all there: key $((k + 1)) is ${got[$k]}"
    break
  fi
done
echo "second starts: $seconds, refused $refused; the first added ${#got[@]} records" \
  "($((${#got[@]} - records_before)) while the second ones started), fatal stops of the first:" \
  "$first_stops"

# --- Simultaneous starts on an empty folder ---
mkdir -p "$work/empty"
printf '%s\n' "<wait 0.5> <screen start> $hold" > "$work/together.keys"
pids=()
for i in $(seq 1 "$together"); do
  (cd "$work/empty" && until [ -e "$work/go" ]; do sleep 0.005; done &&
     exec "$tarno" --headless --keys "$work/together.keys" --screen-out "$work/together$i" \
       "$work/empty" > /dev/null 2>&1) &
  pids+=($!)
done
running=("${pids[@]}")
sleep 0.3
touch "$work/go"
# Every refused one ends by itself; the one that runs waits to be told.
ended=()
for _ in $(seq 1 600); do
  alive=0
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=$((alive + 1)); done
  [ "$alive" -le 1 ] && break
  sleep 0.05
done
for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
ran=0 refused=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}"
  rc=$?
  n=$((i + 1))
  case "$rc" in
    0) ran=$((ran + 1))
       grep -q "Cannot Open or Create" "$work/together$n/start.txt" &&
         fail "together $n: ended normally after the refusal" ;;
    3) refused=$((refused + 1))
       grep -q "The files are in use by another program" "$work/together$n/start.txt" ||
         fail "together $n: refused without saying the files are in use" ;;
    *) fail "together $n: exit code $rc" ;;
  esac
done
running=()
[ "$ran" -eq 1 ] || fail "$ran of the simultaneous programs ran, not exactly one"
[ -e "$work/empty/FTIOERR.OR" ] &&
  fail "a simultaneous start wrote a report: $(tr -d '\r' < "$work/empty/FTIOERR.OR" | head -4)"
"$files" verify "$work/empty" --every-record > "$work/verify.out" ||
  fail "verifier on the new set: $(head -3 "$work/verify.out")"
echo "simultaneous starts: $together, ran $ran, refused $refused"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
