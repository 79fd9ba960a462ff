#!/usr/bin/env bash
# tarno-admin as a user runs it: its help and usage refusals; every command refused with
# 3 on a folder another program holds, the folder untouched; and imports killed at random
# moments, after which the set is sound and holds the rows from before the import or all
# of them, nothing between.
#
#   admin_program_test.sh TARNO-ADMIN TARNO [SEED]
set -u
admin=$(realpath "$1")
tarno=$(realpath "$2")
seed=${3:-$RANDOM}
RANDOM=$seed
echo "seed $seed"
work=$(mktemp -d)
holder=""
trap '[ -n "$holder" ] && kill -TERM "$holder" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export XDG_CONFIG_HOME="$work/config"
header="NAME,PEAK,M,CHARGE,DIAM,FRICTION,VEL,X,CASELENGTH,SEAT_DEPTH"

# Every file of a folder with its size, time and checksum.
snapshot() {
  (cd "$1" && for f in $(ls -A | sort); do
     printf '%s %s %s\n' "$f" "$(stat -c '%s %y' "$f")" "$(md5sum < "$f" | cut -d' ' -f1)"
   done)
}
# Rows of the export, the header line left out.
rows() { "$admin" export "$1" | tail -n +2 | wc -l; }

# --- Help and usage ---
"$admin" --help > "$work/help" || fail "--help: exit code $?"
head -1 "$work/help" | grep -q '^usage: tarno-admin' || fail "--help does not begin with the usage"
grep -q '^Exit codes:' "$work/help" || fail "--help has no Exit codes: line"
"$admin" export --help | cmp -s - "$work/help" || fail "export --help is not the help"
"$admin" --version | grep -qE '^tarno-admin [0-9]' || fail "--version"
for args in "" "frobnicate" "verify a b" "import" "export --bogus" "export -o"; do
  # shellcheck disable=SC2086
  "$admin" $args > /dev/null 2> "$work/usage"
  rc=$?
  [ "$rc" -eq 2 ] || fail "'$args': exit code $rc, not 2"
  grep -q 'usage: tarno-admin' "$work/usage" || fail "'$args': no usage line: $(cat "$work/usage")"
done

# --- A folder another program holds ---
mkdir -p "$work/held"
{ echo "$header"; echo "HELD,52.0,150,44.0,0.308,0,2800,24.0,2.0,0.3"; } > "$work/one.csv"
"$admin" import "$work/one.csv" "$work/held" > /dev/null || fail "the first import failed"
waits=$(for _ in $(seq 1 30); do printf '<wait 86400> '; done)
printf '%s\n' "<screen open> $waits" > "$work/holder.keys"
(cd "$work/held" && exec "$tarno" --headless --keys "$work/holder.keys" \
   --screen-out "$work/holder" "$work/held") &
holder=$!
for _ in $(seq 1 100); do [ -s "$work/holder/open.txt" ] && break; sleep 0.05; done
[ -s "$work/holder/open.txt" ] || fail "the program did not open the folder"
before=$(snapshot "$work/held")
for command in "verify" "info" "export" "rebuild-index" "import $work/one.csv --replace"; do
  # shellcheck disable=SC2086
  "$admin" $command "$work/held" > /dev/null 2> "$work/busy"
  rc=$?
  [ "$rc" -eq 3 ] || fail "$command on a held folder: exit code $rc, not 3"
  grep -q "is in use by another program" "$work/busy" || fail "$command: $(cat "$work/busy")"
done
kill -0 "$holder" 2> /dev/null || fail "the program ended before the commands ran"
[ "$before" = "$(snapshot "$work/held")" ] || fail "a refused command changed the held folder"
kill -TERM "$holder"
wait "$holder"
holder=""
"$admin" verify "$work/held" > /dev/null || fail "the folder is not sound once it is free"

# --- Imports killed at random moments ---
n=30000
awk -v n=$n -v h="$header" 'BEGIN { print h
  for (i = 0; i < n; i++) printf "LOAD %06d,52.0,150,44.0,0.308,0,%d,24.0,2.0,0.3\n", i, 2700 + i % 200 }' \
  > "$work/rows.csv"
mkdir -p "$work/base"
{ echo "$header"; for i in 1 2 3 4 5; do echo "BASE $i,52.0,150,44.0,0.308,0,2800,24.0,2.0,0.3"; done; } \
  > "$work/base.csv"
"$admin" import "$work/base.csv" "$work/base" > /dev/null || fail "the base import failed"
start=$(date +%s%N)
"$admin" import "$work/rows.csv" "$work/base" > /dev/null || fail "the whole import failed"
whole_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$(rows "$work/base")" -eq $((n + 5)) ] || fail "the whole import does not hold every row"
befores=0 afters=0
for round in $(seq 1 16); do
  rm -rf "$work/set"
  if [ $((round % 4)) -eq 0 ]; then
    expect_before=0  # into a folder that does not exist yet
  else
    mkdir -p "$work/set"
    "$admin" import "$work/base.csv" "$work/set" > /dev/null
    expect_before=5
  fi
  "$admin" import "$work/rows.csv" "$work/set" > /dev/null 2>&1 &
  victim=$!
  sleep "$(awk -v ms=$((RANDOM * (whole_ms + 50) / 32768)) 'BEGIN { print ms / 1000 }')"
  kill -KILL "$victim" 2> /dev/null
  wait "$victim" 2> /dev/null
  if [ ! -e "$work/set/TARNO1.DAT" ]; then
    [ "$expect_before" -eq 0 ] || fail "round $round: the data file is gone"
    befores=$((befores + 1))
    continue
  fi
  "$admin" verify "$work/set" > "$work/verify.out" ||
    fail "round $round: not sound after the kill: $(grep -v '^TARNO' "$work/verify.out")"
  got=$(rows "$work/set")
  if [ "$got" -eq "$expect_before" ]; then
    befores=$((befores + 1))
  elif [ "$got" -eq $((expect_before + n)) ]; then
    afters=$((afters + 1))
  else
    fail "round $round: $got rows, neither $expect_before nor $((expect_before + n))"
  fi
done
echo "killed imports: $befores left the set as before, $afters complete"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "tarno-admin: usage, a held folder refused with 3, killed imports whole or not at all"
