#!/usr/bin/env bash
# A crash left by the previous version: its journal (the previous format) holds an add
# whose data record was written in place and whose key was not (tests/golden/engine/
# old_journal_crash, made by the previous version's program killed at its second sync).
# The start applies the journal: the record and its key are there, the verifier is clean,
# and FTIOERR.OR says the journal was recovered.
#
#   old_journal_test.sh TARNO APP_FILES FIXTURE_DIR
set -u
tarno=$(realpath "$1")
files=$(realpath "$2")
fixture=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$work/data"
cp "$fixture"/* "$work/data/"
printf '%s\n' '<Esc> <Enter>' > "$work/keys"
(cd "$work/data" && "$tarno" --headless --keys "$work/keys" "$work/data") ||
  fail "the start on the crash of the previous version ends with $?"
report=$(tr -d '\r' < "$work/data/FTIOERR.OR" 2>/dev/null) || fail "no report"
grep -q '^Database journal recovered at ' <<< "$report" || fail "report: $report"
grep -q 'journal of the previous format applied: commit 1, 3 regions' <<< "$report" ||
  fail "report: $report"
[ ! -s "$work/data/FTJOURNL.JNL" ] || fail "the journal is still there"
"$files" verify "$work/data" --every-record > "$work/verify.out" ||
  fail "verifier: $(cat "$work/verify.out")"
keys=$("$files" keys "$work/data" | tr '\n' ' ')
[ "$keys" = "LOAD1 LOAD2 " ] || fail "keys after the start: $keys"
echo "old journal: applied at the start, LOAD2 there, verifier clean"
