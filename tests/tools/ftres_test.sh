#!/usr/bin/env bash
# The resource compiler from the command line: compile and decompile by extension or
# --kind, byte-exact round trips of the shipped sources, errors with file, line and column
# and no output file left behind, refused files naming the byte offset.
set -u
ftres=$(realpath "$1")
resources=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for name in TARNO.MEN TARNO.FTW TARNO.FTH TARNO.MAN; do
  source="$resources/$name.src"
  [ "$name" = TARNO.MAN ] && source="$resources/tarno.man.txt"
  "$ftres" compile "$source" "$work/$name" || fail "$name does not compile"
  "$ftres" decompile "$work/$name" "$work/$name.txt" || fail "$name does not decompile"
  "$ftres" compile "$work/$name.txt" "$work/again.${name##*.}" || fail "decompiled $name does not compile"
  cmp -s "$work/$name" "$work/again.${name##*.}" || fail "$name: the round trip changed bytes"
done
# The kind by --kind for any name, and standard output without an output file.
cp "$work/TARNO.FTH" "$work/help.bin"
"$ftres" decompile --kind windows "$work/help.bin" | head -1 | grep -qx windows ||
  fail "--kind windows should decompile to standard output"
"$ftres" decompile "$work/help.bin" 2>/dev/null && fail "an unknown extension needs --kind"
cp "$work/TARNO.MAN" "$work/manual.bin"
"$ftres" decompile --kind manual "$work/manual.bin" | grep -q '^\.title ' ||
  fail "--kind manual should decompile to the manual source"
"$ftres" compile --kind manual "$resources/tarno.man.txt" "$work/manual.out" &&
  cmp -s "$work/manual.out" "$work/TARNO.MAN" || fail "--kind manual should compile to any name"

# A bad source: the error names file, line and column; no output and no temporary file.
printf 'menus\nmenu 1\n  size 3 x\nend\n' > "$work/bad.src"
msg=$("$ftres" compile "$work/bad.src" "$work/BAD.MEN" 2>&1)
[ $? -eq 1 ] || fail "a bad source should exit with 1"
[ "$msg" = "$work/bad.src:3:10: expected a height (0 to 255), found 'x'" ] || fail "message: $msg"
ls "$work"/BAD.MEN* 2>/dev/null && fail "a failed compile left a file"
# A bad source does not replace an earlier good output either.
cp "$work/TARNO.MEN" "$work/KEEP.MEN"
"$ftres" compile "$work/bad.src" "$work/KEEP.MEN" 2>/dev/null
cmp -s "$work/TARNO.MEN" "$work/KEEP.MEN" || fail "a failed compile replaced the earlier file"

# A damaged file is refused with the offset.
head -c 40 "$work/TARNO.MEN" > "$work/CUT.MEN"
msg=$("$ftres" decompile "$work/CUT.MEN" 2>&1)
[ $? -eq 1 ] || fail "a damaged file should exit with 1"
echo "$msg" | grep -q "CUT.MEN: byte 22: the file ends inside a window definition" || fail "message: $msg"
# A manual source error and a damaged manual, the same way.
printf '.title T\n.chapter\n.page\nText\n.bogus\n' > "$work/bad.man.txt"
msg=$("$ftres" compile "$work/bad.man.txt" "$work/BAD.MAN" 2>&1)
[ $? -eq 1 ] || fail "a bad manual source should exit with 1"
echo "$msg" | grep -q "^$work/bad.man.txt:5:" || fail "manual message: $msg"
ls "$work"/BAD.MAN* 2>/dev/null && fail "a failed manual compile left a file"
head -c 30 "$work/TARNO.MAN" > "$work/CUT.MAN"
msg=$("$ftres" decompile "$work/CUT.MAN" 2>&1)
[ $? -eq 1 ] || fail "a damaged manual should exit with 1"
echo "$msg" | grep -q "^$work/CUT.MAN: " || fail "damaged manual message: $msg"
"$ftres" 2>/dev/null
[ $? -eq 2 ] || fail "no arguments should exit with 2"

[ "$failures" -eq 0 ] || exit 1
echo "ftres: all as expected"
