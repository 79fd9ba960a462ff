#!/usr/bin/env bash
# The manual from the shipped program, headless: F1 on a form field shows its help, F1
# there opens the manual, Esc brings the help back exactly and a second Esc the form; the
# print dialogue prints pages to an existing file and refuses a file that is not there.
set -u
tarno=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
same() { cmp -s "$work/out/$1.txt" "$work/out/$2.txt" && cmp -s "$work/out/$1.attr" "$work/out/$2.attr"; }
shows() { grep -qF -- "$2" "$work/out/$1.txt"; }

cd "$work" || exit 1
: > OUT.PRN
# Ins opens the form on NAME. The wait after the device lets the run finish before the
# next key is typed (a key waiting during printing would stop it).
cat > keys <<'KEYS'
<Ins> <screen form> <F1> <screen help> <F1> <screen manual> <PgDn> <screen page2>
<C-P> <screen print_menu> "C" <Enter> "3" <Enter> "OUT.PRN" <Enter> <wait 5>
<C-P> "C" <Enter> <Enter> "NOFILE.PRN" <Enter> <screen not_ready> <Enter>
<Esc> <screen help_again> <Esc> <screen form_again> <Esc> <Esc> "Y"
KEYS
"$tarno" --headless --keys keys --screen-out out
[ $? -eq 0 ] || fail "exit code"

shows help "Load name" || fail "F1 on NAME did not show its help"
shows help "F1-Online Manual" || fail "the field help does not offer the manual"
shows manual "TARNO On-Line Manual" || fail "F1 in the help did not open the manual"
shows manual "Page   1, [" || fail "the manual did not open on page 1"
shows page2 "Page   2, [" || fail "PgDn did not turn to page 2"
for item in "A - Print Overview" "B - Print Index" "C - Print by Pages" "D - Print by Chapters"; do
  shows print_menu "$item" || fail "the print menu lacks '$item'"
done
shows not_ready "Device not ready for OUTPUT -- Operation Aborted" ||
  fail "a missing output file was not reported"
same help help_again || fail "Esc in the manual did not bring the help back as it was"
same form form_again || fail "Esc in the help did not bring the form back as it was"

# Pages 2 to 3: a header right-aligned in 77 columns, the page's lines, a form feed each.
header() { printf '%77s\r' "Page : $(printf '%4d' "$1")"; }
[ "$(grep -ac $'^\f\r$' OUT.PRN)" = 2 ] || fail "two pages should end in two form feeds"
[ "$(head -1 OUT.PRN)" = "$(header 2)" ] || fail "first line: $(head -1 OUT.PRN | cat -A)"
grep -aqx -- "$(header 3)" OUT.PRN || fail "no header for page 3"
grep -aq "STARTING THE PROGRAM" OUT.PRN || fail "page 2's text is not printed"
LC_ALL=C grep -aq $'\xff' OUT.PRN && fail "escape bytes reached the output"
[ -e NOFILE.PRN ] && fail "printing created a file that was not there"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "the manual from the program: help, manual, way back and printing as expected"
