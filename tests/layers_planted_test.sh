#!/usr/bin/env bash
# Copies the library folders, plants one include of a header above its folder, one of a
# header of a folder beside it (the menus know nothing of the record commands) and one link
# the folder does not use, and expects the layer check to name all three.
set -euo pipefail
root=$1 check=$2
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for f in platform support screen engine fieldedit util ballistics menu manual app; do
  mkdir -p "$copy/$f"
  (cd "$root" && find "$f" \( -name '*.h' -o -name '*.cc' -o -name CMakeLists.txt \) \
     -exec cp --parents {} "$copy" \;)
done
echo '#include "menu/menu_file.h"' >> "$copy/support/strings.cc"
echo '#include "ballistics/record_commands.h"' >> "$copy/menu/menu_window.cc"
sed -i 's/target_link_libraries(tarno_engine PUBLIC/target_link_libraries(tarno_engine PUBLIC tarno_fieldedit/' \
  "$copy/engine/CMakeLists.txt"
if out=$("$check" "$copy" 2>&1); then
  echo "the layer check passed a tree with an upward include:" >&2
  echo "$out" >&2
  exit 1
fi
grep -q 'support/strings.cc includes menu/menu_file.h' <<<"$out" || { echo "$out" >&2; exit 1; }
grep -q 'menu/menu_window.cc includes ballistics/record_commands.h' <<<"$out" || { echo "$out" >&2; exit 1; }
grep -q 'tarno_engine links but includes nothing of: fieldedit' <<<"$out" || { echo "$out" >&2; exit 1; }
echo "the layer check refuses the planted includes and link"
