#!/usr/bin/env bash
# The test runner behind make test: its verdict counts every failure, whatever its kind,
# once over all builds, gives each skip's reason and ends with exit status 1 on failure.
set -u
runner=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Two fake builds: the same tests in both, one failing only in the second.
mkdir -p "$work/a" "$work/b"
for b in a b; do
  cat > "$work/$b/CTestTestfile.cmake" <<CTEST
add_test("passes with a space" "true")
add_test(fails "sh" "-c" "echo boom-$b; exit 1")
add_test(crashes "sh" "-c" "kill -SEGV \$\$")
add_test(skips "sh" "-c" "echo needs a unicorn; exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(only_in_b "$([ $b = a ] && echo true || echo false)")
CTEST
done
out=$("$runner" 2 first="$work/a" second="$work/b")
rc=$?
[ "$rc" -eq 1 ] || fail "exit status $rc with failures, not 1"
last=$(echo "$out" | tail -1)
[ "$last" = "make test: 1 passed, 3 failed, 1 skipped (first and second)" ] || fail "verdict: $last"
echo "$out" | grep -q "^first: skipped skips: needs a unicorn$" || fail "no skip reason: $out"
echo "$out" | grep -q "boom-b" || fail "a failing test's output is not shown"
echo "$out" | grep -q "^second: FAILED crashes (Exception: SegFault)" || fail "a crash is not named"

# All well: exit status 0. No tests at all is not success.
printf 'add_test(ok "true")\n' > "$work/a/CTestTestfile.cmake"
out=$("$runner" 2 plain="$work/a") || fail "a passing build gave status $?"
[ "$(echo "$out" | tail -1)" = "make test: 1 passed, 0 failed (plain)" ] || fail "verdict: $out"
: > "$work/b/CTestTestfile.cmake"
"$runner" 2 plain="$work/b" >/dev/null && fail "a build without tests passed"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "test runner: verdicts as expected"
