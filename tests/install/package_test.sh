#!/usr/bin/env bash
# The Debian package as make deb makes it, built into a scratch folder: named and
# versioned as the project, with computed dependencies, holding every program, man page,
# data file and the documentation under /usr, and, where lintian is installed, without
# an error from it.
# Usage: package_test.sh BUILD-DIR VERSION PROGRAM...
set -u
build=$(realpath "$1")
version=$2
shift 2
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" > /dev/null ||
    { echo "$tool is not installed (make deb installs what it needs)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$work" > "$work/cpack.out" 2>&1) ||
  { cat "$work/cpack.out"; echo "FAIL: cpack failed"; exit 1; }
deb=$(ls "$work"/tarno_"$version"_*.deb 2>/dev/null)
[ -n "$deb" ] || { ls "$work"; echo "FAIL: no tarno_${version}_ARCH.deb"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = tarno ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  grep -q "$lib (>= " <<< "$depends" || fail "Depends lacks $lib: $depends"
done

contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
wanted=(usr/share/tarno/TARNO.MEN usr/share/tarno/TARNO.FTW usr/share/tarno/TARNO.FTH
        usr/share/tarno/TARNO.MAN usr/share/doc/tarno/copyright usr/share/doc/tarno/changelog.gz
        usr/share/doc/tarno/README.md)
for p in "$@"; do wanted+=("usr/bin/$p" "usr/share/man/man1/$p.1.gz"); done
for f in "${wanted[@]}"; do
  grep -qx "\./$f" <<< "$contents" || fail "the package lacks /$f"
done
outside=$(grep -v '^\./usr/' <<< "$contents" | grep -vx '\./')
[ -z "$outside" ] || fail "the package puts files outside /usr: $outside"

if command -v lintian > /dev/null; then
  lintian --fail-on error "$deb" > "$work/lintian.out" 2>&1 ||
    fail "lintian: $(grep -v 'root privileges' "$work/lintian.out")"
else
  echo "lintian is not installed: the package was not checked by it"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "package: $(basename "$deb"), every file under /usr, dependencies computed"
