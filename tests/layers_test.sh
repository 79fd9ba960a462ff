#!/usr/bin/env bash
# The folders are the layers: a library's files include only headers of its own folder
# and of the layers below it, never a sibling's or one above; the test doubles are
# included only by tests, fuzz targets and benchmarks; and each library links exactly
# the libraries of the folders its files include.
# Usage: layers_test.sh SOURCE_DIR
set -uo pipefail
root=${1:?usage: layers_test.sh SOURCE_DIR}

# Bottom to top. Folders of the same rank stand side by side and include nothing of
# each other.
declare -A rank=(
  [platform]=0 [support]=1 [screen]=2 [engine]=3 [fieldedit]=3 [util]=4
  [ballistics]=5 [menu]=5 [manual]=6 [admin]=6 [app]=7
)
failures=0
fail() {
  echo "layers: $*" >&2
  failures=$((failures + 1))
}

for folder in "${!rank[@]}"; do
  [ -d "$root/$folder" ] || { fail "$folder/ is missing"; continue; }
  declare -A used=()
  while IFS= read -r hit; do
    file=${hit%%:*}
    target=${hit#*#include \"}
    target=${target%%\"*}
    other=${target%%/*}
    [ -n "${rank[$other]+x}" ] || continue
    case $target in
      platform/testing/*)
        fail "${file#"$root"/} includes the test double $target"
        continue ;;
    esac
    [ "$other" = "$folder" ] && continue
    if [ "${rank[$other]}" -ge "${rank[$folder]}" ]; then
      fail "${file#"$root"/} includes $target: $other/ is not below $folder/"
    fi
    used[$other]=1
  done < <(grep -rE '^#include "[a-z_]+/' "$root/$folder" --include='*.h' --include='*.cc' \
             --exclude-dir=testing)

  # The library's direct links, from its folder's CMakeLists.
  cmake_file="$root/$folder/CMakeLists.txt"
  links=$(tr '\n' ' ' < "$cmake_file" |
          grep -oE "target_link_libraries\(tarno_$folder [^)]*\)" |
          grep -oE 'tarno_[a-z_]+' | grep -v "^tarno_$folder\$" | sed 's/^tarno_//' | sort -u)
  wanted=$(printf '%s\n' "${!used[@]}" | grep -v '^$' | sort -u)
  missing=$(comm -13 <(echo "$links") <(echo "$wanted") | grep -v '^$')
  extra=$(comm -23 <(echo "$links") <(echo "$wanted") | grep -v '^$' | grep -v '^rt$')
  [ -z "$missing" ] || fail "tarno_$folder includes but does not link: $(echo $missing)"
  [ -z "$extra" ] || fail "tarno_$folder links but includes nothing of: $(echo $extra)"
  unset used
done

if [ "$failures" -ne 0 ]; then
  echo "layers: $failures problem(s)" >&2
  exit 1
fi
echo "layers: every include goes down and every library links what it includes"
