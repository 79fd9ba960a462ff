#!/usr/bin/env bash
# End-to-end runs of the record commands through the headless front end: each script runs
# the program on a data folder with the test window files, its screens are compared with
# the golden copies in tests/golden/app, and the verifier checks data and index after it.
# With TARNO_UPDATE_GOLDEN=1 the screens replace the golden copies.
#
#   app_run_test.sh TARNO APP_FILES GOLDEN_DIR
set -u
source "$(dirname "$0")/run_lib.sh" app "$@"

verify() {
  "$files" verify "$work/data" --every-record > "$work/verify.out" ||
    fail "$1: verifier: $(cat "$work/verify.out")"
}

keys_are() {
  local got
  got=$("$files" keys "$work/data" | paste -sd, -)
  [ "$got" = "$2" ] || fail "$1: keys are '$got', expected '$2'"
}

fresh() {
  rm -rf "$work/data"
  mkdir -p "$work/data"
  # The shipped menu, window and help files, found beside the program.
}

load='"62.0" <Enter> "168" <Enter> "44.0" <Enter> "0.308" <Enter> <Enter> "2650" <Enter> "24.0" <Enter> "2.0" <Enter> "0.3"'
quit='<Esc> <Enter>'

# Add: the empty file, a refused PEAK with its message, then the whole load and F10.
fresh
run add "<screen empty> <Ins> \"308 WIN\" <Enter> \"0\" <Enter> <screen add_refused> $load <F10> <screen add_done> $quit"
screen add empty
screen add add_refused
screen add add_done
grep -q " 897 500" "$work/add.tones" || fail "add: the refused field gave no error tone"
keys_are add "308 WIN"
verify add

# A duplicate name: the message, the form again at NAME, Esc removes the half-added record.
run duplicate "<Ins> \"308 WIN\" <Enter> $load <F10> <wait 1> <screen duplicate> <wait 4> <screen dup_reedit> <Esc> <screen dup_abandoned> $quit"
screen duplicate duplicate
screen duplicate dup_reedit
screen duplicate dup_abandoned
keys_are duplicate "308 WIN"
verify duplicate

# Copy with Ctrl-C: refused as a duplicate until NAME changes.
run copy "<C-c> <Down> \"55.0\" <F10> <wait 5> \"308 COPY\" <F10> <screen copy_done> $quit"
screen copy copy_done
keys_are copy "308 COPY,308 WIN"
verify copy

# Edit with Ctrl-Enter: the key follows the name.
run edit "<Home> <Down> <C-Enter> \"308 WINCHESTER\" <F10> <screen edit_done> $quit"
screen edit edit_done
keys_are edit "308 COPY,308 WINCHESTER"
verify edit

# Delete with its confirmation: a key other than Y or Esc asks again; the first record's
# delete makes the new first record current.
run delete "<Home> <Del> <screen delete_confirm> \"x\" \"y\" <screen delete_done> $quit"
screen delete delete_confirm
screen delete delete_done
keys_are delete "308 WINCHESTER"
verify delete

# Next on the last record: the short tone, and Previous then gives the record before it.
fresh
"$files" names "$work/data" ADAMS BAKER CLARK
run next "<End> <Down> <Up> <screen next_on_last> $quit"
screen next next_on_last
[ "$(grep -c ' 200 50' "$work/next.tones")" -eq 1 ] || fail "next: one short tone expected"
verify next

# Find: SM among SMITH and SMYTHE opens the list at SMITH; SMY goes straight to SMYTHE;
# TA (no match) shows the message and the list on the first key after it; an empty key
# opens the list on the first record.
fresh
"$files" names "$work/data" JONES SMITH SMYTHE WILSON
run find "<A-s> <screen find_prompt> \"SM\" <Enter> <wait 1> <screen find_list> <Enter> <screen find_picked> <A-s> \"SMY\" <Enter> <screen find_single> <A-s> \"TA\" <Enter> <wait 1> <screen find_nomatch> <wait 4> <screen find_nomatch_list> <Esc> <A-s> <Enter> <wait 1> <screen find_all> <Esc> $quit"
for s in find_prompt find_list find_picked find_single find_nomatch find_nomatch_list find_all; do
  screen find $s
done
verify find

# The list's keys on a longer file.
fresh
"$files" names "$work/data" ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIET \
  KILO LIMA MIKE NOVEMBER OSCAR PAPA QUEBEC ROMEO SIERRA TANGO
run list "<A-s> <Enter> <wait 1> <Down> <PgDn> <screen list_paged> \"n\" \"o\" <screen list_typed> <BS> <A-b> <screen list_brief> <A-b> <Right> <C-Right> <screen list_shifted> <A-z> <screen list_zoomed> <A-z> <A-r> <Right> <Right> <Down> <screen list_resizing> <Esc> <A-m> <Left> <Left> <Up> <screen list_moving> <Enter> <Enter> <screen list_picked> $quit"
for s in list_paged list_typed list_brief list_shifted list_zoomed list_resizing list_moving list_picked; do
  screen list $s
done
verify list

# The quit question: N and Esc keep the program running, Y ends it.
run quit "<Esc> <screen quit_question> \"N\" <Enter> <screen quit_no> <Esc> <Esc> $quit"
screen quit quit_question
screen quit quit_no
[ -s "$work/quit/final.txt" ] || fail "quit: no final screen"

# A record file from elsewhere: the form and the list keep working, the calculation gives
# no NaN, and nothing is written while the operator changes nothing.
fresh
"$files" foreign "$work/data"
sum_before=$(md5sum "$work/data/TARNO1.DAT" "$work/data/TARNO1.K1" | cut -d' ' -f1)
run foreign "<screen foreign_first> <Down> <screen foreign_bad> <C-Enter> <Enter> <Enter> <Esc> <A-s> <Enter> <wait 1> <screen foreign_list> <Esc> <End> <wait 1> <screen foreign_past_end> <wait 4> $quit"
screen foreign foreign_first
screen foreign foreign_bad
screen foreign foreign_list
screen foreign foreign_past_end
sum_after=$(md5sum "$work/data/TARNO1.DAT" "$work/data/TARNO1.K1" | cut -d' ' -f1)
[ "$sum_before" = "$sum_after" ] || fail "foreign: the files changed though nothing was edited"
if grep -q "nan" "$work/foreign/foreign_bad.txt"; then fail "foreign: a NaN on the form"; fi

# The end of the script closes the files the orderly way: a run that stops in the middle of
# its work leaves data and index sound, with the completed add in them.
fresh
run cutoff "<Ins> \"CUT\" <Enter> $load <F10> <Ins> \"HALF\""
keys_are cutoff "CUT"
verify cutoff

# A data file without its index: the start-up failure naming the index, and no index is
# made beside it.
fresh
"$files" names "$work/data" ADAMS
rm "$work/data/TARNO1.K1"
run missing "<wait 1> <screen missing_index> <wait 5>" 3
grep -q "TARNO1.K1, the index of TARNO1.DAT, is missing" "$work/missing/missing_index.txt" ||
  fail "missing: the start-up failure does not name the missing index"
[ -e "$work/data/TARNO1.K1" ] && fail "missing: an index was created beside the data file"

# A data folder that does not exist: the start-up failure box, its title whole, for 5
# seconds, then the screen cleared as at any orderly end, with the start-up refusal's exit
# code 3; nothing is made, no folder, no file and no FTIOERR.OR.
fresh
printf '%s\n' '<wait 1> <screen startup_no_folder> <wait 5>' > "$work/nofolder.keys"
(cd "$work/data" && "$tarno" --headless --keys "$work/nofolder.keys" --screen-out "$work/nofolder" \
   --tones-out "$work/nofolder.tones" "$work/no/such/folder")
rc=$?
[ "$rc" -eq 3 ] || fail "no folder: exit code $rc, not 3"
screen nofolder startup_no_folder
grep -q " 897 500" "$work/nofolder.tones" || fail "no folder: no error tone"
if grep -q '[^ ]' "$work/nofolder/final.txt"; then fail "no folder: the last screen is not cleared"; fi
[ -e "$work/no" ] && fail "no folder: something was made on the way to it"
[ -z "$(ls -A "$work/data")" ] || fail "no folder: files were left in the current folder: $(ls -A "$work/data")"

# SIGTERM while the program waits closes the files the orderly way as well.
fresh
waits=$(for _ in $(seq 1 30); do printf '<wait 86400> '; done)
printf '%s\n' "<Ins> \"TERM\" <Enter> $load <F10> $waits" > "$work/term.keys"
(cd "$work/data" && exec "$tarno" --headless --keys "$work/term.keys" "$work/data") &
pid=$!
sleep 0.5
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "term: exit code $rc"
keys_are term "TERM"
verify term

finish "app runs"
