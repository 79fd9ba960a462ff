#!/usr/bin/env bash
# The window checker run headless: three overlapping framed, titled, shadowed windows,
# the middle one moved, the top one closed; each screen compared with its golden copy.
set -u
ftwindows=$(realpath "$1")
golden=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
printf '<screen three> <Enter> <screen moved> <Enter> <screen closed> <Enter>\n' > "$work/keys"
"$ftwindows" --headless --keys "$work/keys" --screen-out "$work/out"
rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; failures=$((failures + 1)); }
for step in three moved closed; do
  for kind in txt attr; do
    if ! diff -u "$golden/windows_$step.$kind" "$work/out/$step.$kind"; then
      echo "FAIL: screen $step.$kind differs from its golden copy"
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "window golden screens: all as expected"
