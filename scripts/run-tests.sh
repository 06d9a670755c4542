#!/bin/bash
# Every test: the formatting, native (plain and under AddressSanitizer +
# UBSan), short fuzz runs of every target of tests/fuzz/targets.txt, the
# Windows build under Wine in a virtual X server, and the quick loops of
# docs/DEVELOPING.md as written there.
# Usage: run-tests.sh [--quick]
#   --quick   the formatting, the native build and its tests only, as
#             scripts/native-test.sh runs them: the docs' examples and links,
#             and every fuzz target replayed on its seeds, among them (about
#             a minute from nothing, seconds after a small change); apt-get
#             runs only when a native package is missing
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
quick=false
case "${1:-}" in
    --quick) quick=true ;;
    "") ;;
    *) echo "usage: run-tests.sh [--quick]" >&2; exit 2 ;;
esac
export CI=${CI:-true}
start=$(date +%s)
passed=0
failed=0
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Adds a ctest run's counts to the totals; the run's own status still decides.
count_results() {
    line=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$summary" | tail -n 1)
    total=$(echo "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')
    bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
    passed=$((passed + ${total:-0} - ${bad:-0}))
    failed=$((failed + ${bad:-0}))
}

if $quick; then
    "$top/scripts/install-packages.sh" --native
    echo "== Formatting, native build and tests"
    "$top/scripts/native-test.sh" | tee "$summary"
    count_results
    echo "== The quick loop ran in $(( $(date +%s) - start )) s"
    echo "tests: $passed passed, $failed failed"
    exit 0
fi
"$top/scripts/install-packages.sh"

echo "== Formatting (.clang-format)"
"$top/scripts/check-format.sh"

echo "== Native and Windows builds"
"$top/scripts/build.sh" "$top/build-native" "$top/build-win"

echo "== Native tests"
"$top/scripts/native-test.sh" | tee "$summary"
count_results

echo "== Native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVANTELIX_SANITIZE=ON -DVANTELIX_WERROR=ON >/dev/null
cmake --build "$top/build-asan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$top/build-asan" --output-on-failure -j2 | tee "$summary"
count_results

echo "== Fuzzing (short runs)"
"$top/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}"

echo "== Windows tests under Wine"
"$top/scripts/wine-test.sh" "$top/build-win" | tee "$summary"
count_results

# The guide's loops must keep working as written: every line of
# docs/DEVELOPING.md that ends with this mark runs here, from the top folder.
echo "== The quick loops of docs/DEVELOPING.md, as written there"
mark="# CI runs this line"
guide_lines=$(grep -E -- "$mark\$" "$top/docs/DEVELOPING.md" || true)
if [ "$(printf '%s\n' "$guide_lines" | grep -c .)" -lt 2 ]; then
    echo "docs/DEVELOPING.md no longer marks its native and Wine test commands" >&2
    exit 1
fi
while IFS= read -r line; do
    echo "\$ $line"
    (cd "$top" && bash -c "$line" < /dev/null)
done <<< "$guide_lines"

echo "== Everything ran in $(( $(date +%s) - start )) s"
echo "tests: $passed passed, $failed failed"
