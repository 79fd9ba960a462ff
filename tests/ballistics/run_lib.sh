# Pieces shared by the end-to-end runs of the program through the headless front end whose
# screens are compared with golden copies. Source it with a three-letter tag for the work
# folder and the test's own arguments TARNO APP_FILES GOLDEN_DIR:
#
#   source "$(dirname "$0")/run_lib.sh" app "$@"
#
# It sets $tarno, $files, $golden, $work (a folder of the test's own, removed on the way
# out) and $failures, and gives fail, run, keep and screen. With TARNO_UPDATE_GOLDEN=1 the
# screens replace the golden copies.
tarno=$(realpath "$2")
files=$(realpath "$3")
golden=$4
# A path of fixed length: the program line on the screen shows it, masked for the comparison.
work=$(mktemp -d "/tmp/tarno-$1.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
# The settings the runs read and write back are their own, never the user's.
export XDG_CONFIG_HOME="$work/config"

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# mask FILE...: the random part of the work folder's path in screens, as far as it shows (a
# window may cover some of it), made X's.
mask() {
  perl -pi -e 's{(/tmp/tarno-...\.)([A-Za-z0-9]{1,6})}{$1 . ("X" x length($2))}ge' "$@"
}

# run NAME KEYS [CODE]: a run of the program on $work/data that must end with exit code
# CODE (0); screens into $work/NAME, masked.
run() {
  local name=$1 keys=$2 want=${3:-0}
  printf '%s\n' "$keys" > "$work/$name.keys"
  (cd "$work/data" && "$tarno" --headless --keys "$work/$name.keys" --screen-out "$work/$name" \
     --tones-out "$work/$name.tones" "$work/data")
  local rc=$?
  [ "$rc" -eq "$want" ] || fail "$name: exit code $rc, expected $want"
  local shots=("$work/$name"/*.txt)
  if [ -e "${shots[0]}" ]; then mask "${shots[@]}"; fi
}

# keep FILE WANT: FILE against its golden copy WANT (or the copy replaced).
keep() {
  local got=$1 want=$2
  if [ -n "${TARNO_UPDATE_GOLDEN:-}" ]; then
    cp "$got" "$want"
  elif ! cmp -s "$got" "$want"; then
    fail "$(basename "$want") differs from the golden copy"
    diff "$want" "$got" | head -20
  fi
}

# screen RUN NAME...: screens of run RUN against their golden copies.
screen() {
  local run=$1
  shift
  for name in "$@"; do
    for ext in txt attr; do
      local got="$work/$run/$name.$ext"
      [ -f "$got" ] || { fail "$run: no screen $name.$ext"; continue; }
      mask "$got"
      keep "$got" "$golden/$name.$ext"
    done
  done
}

# finish WHAT: the test's end, failing when any check failed.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
  fi
  echo "$1: all as expected"
}
