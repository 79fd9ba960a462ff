#!/usr/bin/env bash
# Two programs on one data folder: while a first tarno holds the files it made (and a
# record it added), a second one started on the same folder shows the start-up failure and
# ends, and not one byte, name or time of the folder changes. Once the first has ended the
# folder opens again with the first one's record.
#
#   two_programs_test.sh TARNO APP_FILES
set -u
tarno=$(realpath "$1")
files=$(realpath "$2")
work=$(mktemp -d)
first=""
trap '[ -n "$first" ] && kill -TERM "$first" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export XDG_CONFIG_HOME="$work/config"

# Every file of the data folder with its size, time and checksum.
snapshot() {
  (cd "$work/data" && for f in $(ls -A | sort); do
     printf '%s %s %s\n' "$f" "$(stat -c '%s %y' "$f")" "$(md5sum < "$f" | cut -d' ' -f1)"
   done)
}

load='"62.0" <Enter> "168" <Enter> "44.0" <Enter> "0.308" <Enter> <Enter> "2650" <Enter> "24.0" <Enter> "2.0" <Enter> "0.3"'
mkdir -p "$work/data"
waits=$(for _ in $(seq 1 30); do printf '<wait 86400> '; done)
printf '%s\n' "<Ins> \"HELD\" <Enter> $load <F10> <screen added> $waits" > "$work/first.keys"
(cd "$work/data" && exec "$tarno" --headless --keys "$work/first.keys" \
   --screen-out "$work/first" "$work/data") &
first=$!
for _ in $(seq 1 100); do [ -s "$work/first/added.txt" ] && break; sleep 0.05; done
[ -s "$work/first/added.txt" ] || fail "the first program did not get through its add"

before=$(snapshot)
printf '%s\n' '<wait 1> <screen refused> <wait 6>' > "$work/second.keys"
(cd "$work/data" && "$tarno" --headless --keys "$work/second.keys" --screen-out "$work/second" \
   --tones-out "$work/second.tones" "$work/data")
rc=$?
[ "$rc" -eq 3 ] || fail "second: exit code $rc, expected 3 (the start-up refusal)"
grep -q "Cannot Open or Create All" "$work/second/refused.txt" &&
  grep -q "The files are in use by another program" "$work/second/refused.txt" ||
  fail "second: no start-up failure message naming the files in use"
grep -q "Check if Any Files Are Missing" "$work/second/refused.txt" &&
  fail "second: the box sends the operator looking for a missing file"
[ -e "$work/data/FTIOERR.OR" ] && fail "second: a report was written"
grep -q " 897 500" "$work/second.tones" || fail "second: no error tone"
after=$(snapshot)
[ "$before" = "$after" ] || fail "second: the data folder changed: $(diff <(echo "$before") <(echo "$after"))"
[ -e "$work/config/tarno/settings" ] && fail "second: the settings were written"

kill -TERM "$first"
wait "$first"
rc=$?
first=""
[ "$rc" -eq 0 ] || fail "first: exit code $rc"
"$files" verify "$work/data" --every-record > "$work/verify.out" ||
  fail "verifier: $(cat "$work/verify.out")"
[ "$("$files" keys "$work/data" | paste -sd, -)" = "HELD" ] || fail "the first program's record is lost"

# With the first one gone, the folder is the next program's.
printf '%s\n' '<screen open> <A-x> "Y" <Enter>' > "$work/third.keys"
(cd "$work/data" && "$tarno" --headless --keys "$work/third.keys" --screen-out "$work/third" \
   "$work/data")
grep -q "HELD" "$work/third/open.txt" || fail "third: the record is not shown"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "two programs: the second is refused and touches nothing"
