#!/usr/bin/env bash
# The main menu loop, headless, over small menu files in the data folder (the file search
# finds them before the shipped ones) and the shipped form beside the program: the bar and
# the pull-down, the item types and their parameters, the quit question, the layout switch
# and the screen-saver delay written back to a settings file of the test's own, and the
# protection message for an operator whose level a parent passed in its shared space.
#
#   main_loop_test.sh TARNO FTRES APP_FILES LOOP_MEN_SRC PROTECTED_MEN_SRC
set -u
tarno=$(realpath "$1")
ftres=$(realpath "$2")
files=$(realpath "$3")
loop_src=$(realpath "$4")
protected_src=$(realpath "$5")
# A short path of its own: the window-file message shows it whole.
work=$(mktemp -d /tmp/tarno-loop.XXXXXX)
shm=""
trap 'rm -rf "$work"; [ -n "$shm" ] && rm -f "$shm"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The settings file lives here, never in the user's own configuration.
export XDG_CONFIG_HOME="$work/config"
settings="$XDG_CONFIG_HOME/tarno/settings"

# fresh SOURCE NAME...: a new data folder with the menu file compiled from SOURCE and the
# named records.
fresh() {
  local src=$1
  shift
  rm -rf "$work/data" "$work/config"
  mkdir -p "$work/data"
  "$ftres" compile "$src" "$work/data/TARNO.MEN" || fail "$src does not compile"
  [ $# -eq 0 ] || "$files" names "$work/data" "$@"
}

# run NAME KEYS [ARG...]: the program on $work/data; screens into $work/NAME.
run() {
  local name=$1 keys=$2
  shift 2
  printf '%s\n' "$keys" > "$work/$name.keys"
  (cd "$work/data" && "$tarno" --headless --keys "$work/$name.keys" --screen-out "$work/$name" \
     --tones-out "$work/$name.tones" "$work/data" "$@")
  local rc=$?
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc"
}

# shows RUN SCREEN TEXT / lacks RUN SCREEN TEXT: whether the screen's text holds TEXT.
shows() { grep -qF -- "$3" "$work/$1/$2.txt" || fail "$1: screen $2 does not show '$3'"; }
lacks() { ! grep -qF -- "$3" "$work/$1/$2.txt" || fail "$1: screen $2 shows '$3'"; }
record() { shows "$1" "$2" "load .......  $3 "; }

keys_are() {
  local got
  got=$("$files" keys "$work/data" | paste -sd, -)
  [ "$got" = "$2" ] || fail "$1: keys are '$got', expected '$2'"
}

# The layout count (byte 9) and the delay (bytes 10, 11) of the settings block.
settings_are() {
  local got
  got=$(od -An -tu1 -j9 -N3 "$settings" 2>/dev/null | tr -s ' ' | sed 's/^ //')
  [ "$got" = "$2" ] || fail "$1: settings bytes are '$got', expected '$2'"
}

quit='<A-x> "Y" <Enter>'

# Down in the bar shows the next record; in the pull-down that M opens it moves the
# highlight and leaves the record; Enter there runs the P item's procedure (5, the last
# record); Esc goes back to the bar with the pull-down closed.
fresh "$loop_src" ADAMS BAKER CLARK
run moves "<screen start> <Down> <screen bar_down> <Enter> <screen pulldown> <Down> <screen pd_down> <Enter> <screen pd_last> <Esc> <screen back> $quit"
record moves start ADAMS
record moves bar_down BAKER
shows moves pulldown "│ First   │"
record moves pd_down BAKER
cmp -s "$work/moves/pulldown.attr" "$work/moves/pd_down.attr" &&
  fail "moves: Down in the pull-down did not move the highlight"
record moves pd_last CLARK
lacks moves back "│ First   │"
record moves back CLARK

# Parameters that are not positive numbers do nothing: on CLARK, P 0, P -4, P 4x and M 0
# neither go to the first record nor open a menu; the first letter reaches them too.
run params "<End> <Enter> <Down*2> <Enter> <screen zero> <Down> <Enter> <Down> <Enter> <screen junk> <Down> <Enter> <screen void> \"F\" <screen first> $quit"
record params zero CLARK
record params junk CLARK
record params void CLARK
shows params void "│ Void   ►│"
[ "$(grep -c '┌' "$work/params/void.txt")" -eq 1 ] || fail "params: M 0 opened a menu"
record params first ADAMS

# Esc in the root asks the quit question; N and Esc keep the program running (End still
# works); the Q item asks it too, and Y ends the program.
run quit "<Esc> <screen question> \"N\" <Enter> <screen after_no> <Esc> <Esc> <End> <screen after_esc> <Right*2> <Enter> <screen q_item> \"Y\" <Enter>"
shows quit question "Quit Database (Y/N)? : Y"
lacks quit after_no "Quit Database"
lacks quit after_esc "Quit Database"
record quit after_esc CLARK
shows quit q_item "Quit Database (Y/N)? : Y"
[ -e "$settings" ] && fail "quit: nothing changed, yet the settings were written"

# The layout switch (procedure 13) three times: the bar becomes a pull-down at the bottom
# left, a bar at the top, a pull-down at the top right; quitting writes the count 3 (with
# the built-in delay 150), and the next start shows the menu as it was left.
run layout "<Right> <Enter> <screen one> <Enter> <screen two> <Enter> <screen three> $quit"
shows layout one "  Layout"
sed -n 1p "$work/layout/two.txt" | grep -q '^ Go↓ Layout  Quit ░' ||
  fail "layout: the second switch should give a bar on the top row"
sed -n 3p "$work/layout/three.txt" | grep -qE '^ {72}Layout  $' ||
  fail "layout: the third switch should give a pull-down at the top right"
settings_are layout "3 150 0"
run layout_next "<Down> <screen start> $quit"
cmp -s "$work/layout/three.txt" "$work/layout_next/start.txt" ||
  fail "layout: the next start does not show the layout reached"
cmp -s "$work/layout/three.attr" "$work/layout_next/start.attr" ||
  fail "layout: the next start's menu differs in colour from the one left"
settings_are layout_next "3 150 0"

# The switch chosen in a pull-down turns the root, whose layout the next start restores,
# and closes the pull-down.
fresh "$loop_src" ADAMS
run layout_sub "<Enter> \"T\" <screen turned> $quit"
lacks layout_sub turned "│ First   │"
sed -n 22p "$work/layout_sub/turned.txt" | grep -q '^  Go    ►' ||
  fail "layout_sub: the root should be a pull-down at the bottom left"
settings_are layout_sub "1 150 0"
run layout_sub_next "<screen start> $quit"
cmp -s "$work/layout_sub/turned.txt" "$work/layout_sub_next/start.txt" ||
  fail "layout_sub: the next start does not show the layout reached"

# Alt-V: the delay kept as it was writes nothing; a new one is written at quit.
fresh "$loop_src" ADAMS
run delay_same "<A-v> <screen asked> <Enter> $quit"
shows delay_same asked "[0 == Disable Screen Save] : 150"
[ -e "$settings" ] && fail "delay_same: an unchanged delay was written"
run delay_new "<A-v> \"60\" <Enter> $quit"
settings_are delay_new "0 60 0"

# Every item above the level (0) that a parent's shared space gives: any key but Esc,
# Alt-L and Alt-X gets the protection message and does nothing, so Ins adds no record; Esc
# still asks the quit question.
fresh "$protected_src" ADAMS
value=$(( (RANDOM << 16 | RANDOM) | 1 ))
shm=/dev/shm/ftgv-$(printf %08x "$value")
token=FTGV
for i in 0 1 2 3; do
  b=$(( (value >> (8 * i)) & 255 ))
  token+=$(printf "\\$(printf %03o $((48 + (b & 15))))\\$(printf %03o $((48 + (b >> 4))))")
done
# The block: signature, size 539, then the space: operator, program, level 0, ... 'C'.
(umask 077
 { printf 'FORMTIDE\0\033\002\0\0'; printf 'PARENT\0\0\0'; printf 'MENU\0\0\0\0\0'; printf '\0'
   head -c 506 /dev/zero; printf 'C'; } > "$shm")
protected="All Items Are Protected - You MUST Log On, (Alt-L), OR Quit, (Alt-X)"
run protect "<Ins> <screen ins> <Enter> <End> <screen end> <Enter> <Esc> <screen esc> \"Y\" <Enter>" "$token"
shows protect ins "$protected"
shows protect end "$protected"
lacks protect esc "$protected"
shows protect esc "Quit Database (Y/N)? : Y"
[ "$(grep -c ' 897 500' "$work/protect.tones")" -eq 2 ] || fail "protect: two error tones expected"
keys_are protect "ADAMS"
"$files" verify "$work/data" --every-record > "$work/verify.out" ||
  fail "protect: verifier: $(cat "$work/verify.out")"

# A window file that does not load: its message with the path, and no key loop; an empty
# menu file: its message, and the program ends.
fresh "$loop_src" ADAMS
echo "not a window file" > "$work/data/TARNO.FTW"
run bad_windows "<screen shown> <Enter>"
shows bad_windows shown "NOT ENOUGH MEMORY [$work/data/TARNO.FTW]"
: > "$work/data/TARNO.MEN"
run no_menus "<screen shown> <Enter>"
shows no_menus shown "*** No Files Found *** [TARNO.MEN]"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "main loop: all as expected"
