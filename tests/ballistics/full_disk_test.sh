#!/usr/bin/env bash
# A real full disk: a small tmpfs filled up, the program run headless on a data folder
# there. An add that finds no space before its journal is durable stops with 39 and is not
# saved; a crash's journal that a start on the still-full disk cannot apply stops with 39
# and stays, and the start after space came back completes the command. Neither leaves
# FTIOERR.OR empty. Needs root (to mount); strace makes the crash (killed at the first
# directory sync, after the journal is durable).
#
#   full_disk_test.sh TARNO APP_FILES
set -u
tarno=$(realpath "$1")
files=$(realpath "$2")
work=$(mktemp -d)
disk="$work/disk"
mkdir -p "$disk"
if ! mount -t tmpfs -o size=256k tmpfs "$disk" 2> "$work/mount.err"; then
  echo "cannot mount a tmpfs here: $(cat "$work/mount.err")"
  rm -rf "$work"
  exit 77
fi
trap 'umount "$disk"; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

load='"62.0" <Enter> "168" <Enter> "44.0" <Enter> "0.308" <Enter> <Enter> "2650" <Enter> "24.0" <Enter> "2.0" <Enter> "0.3"'
adds() { for n in "$@"; do printf '<Ins> "%s" <Enter> %s <F10> ' "$n" "$load"; done; echo '<Esc> <Enter>'; }
echo '<Esc> <Enter>' > "$work/quit"
# run DIR KEYS SCREENS: the program on DIR; its exit code.
run() { (cd "$1" && "$tarno" --headless --keys "$2" --screen-out "$3" "$1" > /dev/null 2>&1); }
fill() { dd if=/dev/zero of="$disk/fill" bs=4k > /dev/null 2>&1; }
keys() { "$files" keys "$1" | tr '\n' ' '; }
no_empty_report() {
  if [ -e "$1/FTIOERR.OR" ] && [ ! -s "$1/FTIOERR.OR" ]; then fail "$2: FTIOERR.OR left empty"; fi
}
disk_full_screen() { grep -q 'Fatal Error generated at  39' "$1"/*.txt && grep -q 'Disk full: no space left on the disk: [A-Za-z0-9./]' "$1"/*.txt; }

# 1. No space for the journal: 39, the add not saved, the files as before.
mkdir "$disk/data"
adds LOAD01 LOAD02 LOAD03 > "$work/three"
run "$disk/data" "$work/three" "$work/s1" || fail "the first three adds end with $?"
fill
adds LOAD04 > "$work/fourth"
run "$disk/data" "$work/fourth" "$work/s2"
rc=$?
[ "$rc" = 1 ] || fail "the add on the full disk ends with $rc, not the fatal stop"
disk_full_screen "$work/s2" || fail "the fatal screen does not say 39, disk full"
no_empty_report "$disk/data" "no space for the journal"
rm -f "$disk/fill"
[ "$(keys "$disk/data")" = "LOAD01 LOAD02 LOAD03 " ] || fail "after the full disk: $(keys "$disk/data")"
"$files" verify "$disk/data" --every-record > "$work/verify.out" || fail "verifier: $(cat "$work/verify.out")"

# 2. A crash's journal, on a disk full before the start can apply it: 39, the journal stays;
# once there is space the start completes the command.
if command -v strace > /dev/null; then
  crash="$work/crash"
  mkdir "$crash"
  adds $(seq -f 'LOAD%02g' 1 14) > "$work/fourteen"
  run "$crash" "$work/fourteen" "$work/s3" || fail "fourteen adds end with $?"
  adds LOAD15 > "$work/fifteenth"  # its record starts a new page of the data file
  (cd "$crash" && strace -f -o /dev/null -e trace=fsync -e inject=fsync:signal=KILL:when=1 \
     "$tarno" --headless --keys "$work/fifteenth" "$crash" > /dev/null 2>&1) 2> /dev/null
  [ -s "$crash/FTJOURNL.JNL" ] || fail "the crash left no journal"
  rm -rf "$disk/data" && mkdir "$disk/data" && cp "$crash"/* "$disk/data/"
  fill
  run "$disk/data" "$work/quit" "$work/s4"
  rc=$?
  [ "$rc" = 1 ] || fail "the start on the full disk ends with $rc, not the fatal stop"
  disk_full_screen "$work/s4" || fail "the start's fatal screen does not say 39, disk full"
  [ -s "$disk/data/FTJOURNL.JNL" ] || fail "the start on the full disk lost the journal"
  no_empty_report "$disk/data" "a start on the full disk"
  rm -f "$disk/fill"
  run "$disk/data" "$work/quit" "$work/s5" || fail "the start with space ends with $?"
  [ "$(keys "$disk/data" | wc -w)" = 15 ] || fail "the crashed add is lost: $(keys "$disk/data")"
  "$files" verify "$disk/data" --every-record > "$work/verify.out" ||
    fail "verifier after the start: $(cat "$work/verify.out")"
else
  echo "strace is not installed: the crash on a full disk is not tried"
fi

[ "$failures" = 0 ] || exit 1
echo "full disk: 39 before the journal, the journal kept on a full start, completed after"
