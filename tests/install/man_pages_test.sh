#!/usr/bin/env bash
# The man pages: one for every program, each clean under groff -ww (and man --warnings
# where man is installed), with the project's version and the program's own name, and
# naming every option the program's --help lists. The package changelog's newest entry
# is the project's version.
# Usage: man_pages_test.sh SOURCE-DIR VERSION BIN-DIR PROGRAM...
set -u
source=$(realpath "$1")
version=$2
bin=$(realpath "$3")
shift 3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v groff > /dev/null || { echo "groff is not installed (apt-get install groff-base)"; exit 77; }

for p in "$@"; do
  page=$source/docs/man/$p.1
  [ -f "$page" ] || { fail "$p has no man page docs/man/$p.1"; continue; }
  out=$(groff -ww -z -man "$page" 2>&1)
  [ $? -eq 0 ] && [ -z "$out" ] || fail "$p.1: groff -ww: $out"
  if command -v man > /dev/null; then
    out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)
    [ -z "$out" ] || fail "$p.1: man --warnings: $out"
  fi
  head -1 "$page" | grep -qE "^\.TH ${p^^} 1 [0-9-]+ \"tarno $version\"" ||
    fail "$p.1: the title line is not '.TH ${p^^} 1 DATE \"tarno $version\"': $(head -1 "$page")"
  sed -n '/^\.SH NAME/{n;p;q}' "$page" | grep -q "^$p \\\\- " || fail "$p.1: NAME does not begin '$p \\-'"
  # The options of --help, as a man page writes them (\- for each dash).
  for option in $("$bin/$p" --help | grep -oE '^  -{1,2}[A-Za-z][A-Za-z-]*'); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "$p.1 does not name $option of --help"
  done
done

top=$(head -1 "$source/docs/changelog")
[[ "$top" == "tarno ($version) "* ]] || fail "docs/changelog: the newest entry is not $version: $top"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "man pages: one for each program, clean, and naming every option"
