#!/usr/bin/env bash
# The shipped menus run headless with the form behind them: the root bar, each pull-down,
# an item's help, and the no-help box (from a small menu file in the working directory,
# which the file search finds first). Each screen is compared with its golden copy under
# tests/golden/menu; UPDATE_GOLDEN=1 writes them instead.
set -u
tarno=$(realpath "$1")
ftres=$(realpath "$2")
golden=$(realpath "$3")
fixture=$(realpath "$4")
# A path of fixed length: the program line on the screen shows it.
work=$(mktemp -d /tmp/tarno-golden.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/shipped" "$work/nohelp"
printf '%s\n' '<screen root> <Enter> <screen browse> <F1> <screen browse_help> <Esc>' \
  '<Right> <screen records> <Right> <Right> <screen options> <Esc> <Esc>' > "$work/shipped.keys"
(cd "$work/shipped" && "$tarno" --headless --keys "$work/shipped.keys" --screen-out "$work/out")
[ $? -eq 0 ] || fail "shipped menus: exit code"

"$ftres" compile "$fixture" "$work/nohelp/TARNO.MEN" || fail "the no-help fixture does not compile"
printf '<F1> <screen nohelp> <Esc> <Esc>\n' > "$work/nohelp.keys"
(cd "$work/nohelp" && "$tarno" --headless --keys "$work/nohelp.keys" --screen-out "$work/out")
[ $? -eq 0 ] || fail "no-help menu: exit code"

for step in root browse browse_help records options nohelp; do
  # The program line shows the data path, whose last six characters differ from run to run.
  [ -f "$work/out/$step.txt" ] || { fail "no screen $step"; continue; }
  sed -e "s|$work/|/tmp/tarno-golden.XXXXXX/|" "$work/out/$step.txt" > "$work/$step.txt"
  cp "$work/out/$step.attr" "$work/$step.attr"
  for kind in txt attr; do
    if [ "${UPDATE_GOLDEN:-0}" = 1 ]; then
      cp "$work/$step.$kind" "$golden/menu_$step.$kind"
    elif ! diff -u "$golden/menu_$step.$kind" "$work/$step.$kind"; then
      fail "screen $step.$kind differs from its golden copy"
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "menu golden screens: all as expected"
