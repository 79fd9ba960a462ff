#!/usr/bin/env bash
# The installed tree: make install's script puts every file in its place under a scratch
# prefix; the installed programs run from a folder outside the source and build trees
# and find their menu, form and manual beside themselves (FTPATH still first), also after
# the tree is moved; each answers --help and --version. A missing share/tarno, a resource
# that is a folder or unreadable, and a prefix that cannot be written are refused with
# exit code 2 and a line naming the path, and leave nothing behind.
# Usage: install_test.sh BUILD-DIR SOURCE-DIR VERSION PROGRAM...
set -u
build=$(realpath "$1")
source=$(realpath "$2")
version=$3
shift 3
programs=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # another user runs the installed program below
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$work/prefix
"$source/scripts/install" "$build" "$prefix" > "$work/install.out" 2>&1 ||
  { cat "$work/install.out"; echo "FAIL: the install failed"; exit 1; }
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is not installed"
  [ -s "$prefix/share/man/man1/$p.1.gz" ] || fail "share/man/man1/$p.1.gz is not installed"
done
for f in share/tarno/TARNO.MEN share/tarno/TARNO.FTW share/tarno/TARNO.FTH \
         share/tarno/TARNO.MAN share/doc/tarno/README.md share/doc/tarno/copyright \
         share/doc/tarno/changelog.gz; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
gzip -t "$prefix"/share/man/man1/*.gz "$prefix/share/doc/tarno/changelog.gz" ||
  fail "a compressed page does not decompress"

# Each installed program describes itself and refuses what it does not know.
for p in "${programs[@]}"; do
  help=$("$prefix/bin/$p" --help)
  [ $? -eq 0 ] || fail "$p --help: exit code not 0"
  head -1 <<< "$help" | grep -qE "^usage: $p( |$)" || fail "$p --help: $(head -1 <<< "$help")"
  grep -q "^Exit codes:" <<< "$help" || fail "$p --help names no exit codes"
  out=$("$prefix/bin/$p" --version)
  [ $? -eq 0 ] && [ "$out" = "$p $version" ] || fail "$p --version: '$out'"
  "$prefix/bin/$p" --headless --no-such-option > /dev/null 2>&1 < /dev/null
  [ $? -eq 2 ] || fail "$p: an unknown option should exit with 2"
done
"$prefix/bin/tarno" --help | grep -q "$prefix/share/tarno" ||
  fail "tarno --help does not name $prefix/share/tarno"
"$prefix/bin/tarno" --version > /dev/full 2>&1 && fail "--version on a full output should fail"

# run NAME PROGRAM ARGS...: a headless run in a fresh folder outside both trees, with a
# bare environment (no FTPATH unless given), keys from $keys; screens in $work/NAME.
keys='<wait 0.5> <screen menu> <F1> <wait 0.5> <F1> <wait 0.5> <screen manual>
      <Esc> <Esc> <Esc> <Enter>'
run() {
  local name=$1 program=$2
  shift 2
  mkdir -p "$work/run-$name"
  (cd "$work/run-$name" &&
   env -i HOME="$work/home" PATH=/usr/bin:/bin ${ftpath:+FTPATH="$ftpath"} \
     "$program" --headless --keys - --screen-out "$work/$name" "$@" <<< "$keys" \
     > "$work/$name.out" 2>&1)
}
shows() { grep -qF -- "$3" "$work/$1/$2.txt" 2>/dev/null || fail "$1: the $2 screen lacks '$3'"; }

run installed "$prefix/bin/tarno" || fail "installed tarno: $(cat "$work/installed.out")"
shows installed menu "Browse↓ Records↓ Find  Options↓ Quit"
shows installed menu "Load Calculation"
shows installed manual "TARNO On-Line Manual"
[ -e "$work/run-installed/TARNO1.DAT" ] || fail "installed tarno made no record file"

mkdir -p "$work/mine"
# The installed manual viewer finds the manual by its bare name.
keys='<wait 0.5> <screen page> <Esc>'
run viewer "$prefix/bin/ftman" TARNO.MAN || fail "ftman TARNO.MAN: $(cat "$work/viewer.out")"
shows viewer page "GETTING STARTED"

# A manual that is not there, or is a folder, is named before the screen is taken.
for bad in "NOSUCH.MAN:the manual file NOSUCH.MAN is neither in $prefix/share/tarno" \
           "$work/mine:$work/mine is a folder, not the manual file"; do
  msg=$(cd "$work" && "$prefix/bin/ftman" --headless "${bad%%:*}" 2>&1 < /dev/null)
  [ $? -eq 2 ] || fail "ftman ${bad%%:*}: exit code not 2"
  grep -qF -- "${bad#*:}" <<< "$msg" || fail "ftman ${bad%%:*}: $msg"
done

# A menu file on FTPATH comes before the installed one (this one is empty).
: > "$work/mine/TARNO.MEN"
keys='<wait 0.5> <screen shown> <Enter>'
ftpath=$work/mine run own "$prefix/bin/tarno"
shows own shown "*** No Files Found *** [TARNO.MEN]"

# The tree moved elsewhere still finds its files.
mv "$prefix" "$work/moved"
keys='<wait 0.5> <screen menu> <Esc> <Enter>'
run moved "$work/moved/bin/tarno" || fail "moved tree: $(cat "$work/moved.out")"
shows moved menu "Load Calculation"
mv "$work/moved" "$prefix"

# refused WHAT-THE-LINE-SAYS [runner...]: the installed tarno refuses to start with exit
# code 2 and one line on standard error, and writes no record file.
refused() {
  local want=$1 rc
  shift
  rm -rf "$work/refused" && mkdir -p "$work/refused" && chmod 777 "$work/refused"
  (cd "$work/refused" && "$@" "$prefix/bin/tarno" --headless < /dev/null > /dev/null 2> "$work/err")
  rc=$?
  [ "$rc" -eq 2 ] || fail "'$want': exit code $rc, not 2"
  [ "$(wc -l < "$work/err")" -eq 1 ] || fail "'$want': not one line: $(cat "$work/err")"
  grep -qF -- "$want" "$work/err" || fail "'$want' not in: $(cat "$work/err")"
  [ -z "$(ls "$work/refused")" ] || fail "'$want': the refused start left $(ls "$work/refused")"
}
data=$prefix/share/tarno
mv "$data" "$work/data.away"
refused "the folder $data, where the menu file TARNO.MEN is installed, is missing"
mv "$work/data.away" "$data"
mv "$data/TARNO.FTW" "$work/ftw.away" && mkdir "$data/TARNO.FTW"
refused "$data/TARNO.FTW is a folder, not the window file"
rmdir "$data/TARNO.FTW" && mv "$work/ftw.away" "$data/TARNO.FTW"
chmod 000 "$data/TARNO.MAN"
if [ "$(id -u)" -ne 0 ]; then
  refused "cannot read the manual file $data/TARNO.MAN (Permission denied)"
elif command -v setpriv > /dev/null; then
  refused "cannot read the manual file $data/TARNO.MAN (Permission denied)" \
    setpriv --reuid=65534 --regid=65534 --clear-groups
fi
chmod 644 "$data/TARNO.MAN"

# install_refused PREFIX WHAT-THE-LINE-SAYS: make install's script refuses the prefix
# with exit code 2 and leaves no file of its own anywhere below it.
install_refused() {
  local target=$1 want=$2 rc
  "$source/scripts/install" "$build" "$target" > /dev/null 2> "$work/err"
  rc=$?
  [ "$rc" -eq 2 ] || fail "install into $target: exit code $rc, not 2"
  grep -qF -- "$want" "$work/err" || fail "install into $target: '$want' not in: $(cat "$work/err")"
  grep -q "nothing was installed" "$work/err" || fail "install into $target: $(cat "$work/err")"
}
: > "$work/a-file"
install_refused "$work/a-file" "$work/a-file is in the way: it is not a folder"
install_refused "$work/a-file/below" "$work/a-file is in the way"
install_refused /proc/tarno-prefix "cannot make the folder /proc/tarno-prefix"
# A folder where a program goes: found only after the others were copied, and yet none
# of them, and no folder, is left.
mkdir -p "$work/blocked/bin/tarno"
install_refused "$work/blocked" "$work/blocked/bin/tarno is in the way: it is a folder"
left=$(cd "$work/blocked" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./bin/tarno " ] || fail "a refused install left: $left"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "install: every file in place, the installed programs find theirs, refusals leave nothing"
