#!/bin/bash
# Every test: native (plain and under AddressSanitizer + UBSan), short fuzz
# runs, and the Windows build under Wine in a virtual X server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh"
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

echo "== Native and Windows builds"
"$top/scripts/build.sh" "$top/build-native" "$top/build-win"

echo "== Native tests"
ctest --test-dir "$top/build-native" --output-on-failure -j2 | tee "$summary"
count_results

echo "== Native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVANTELIX_SANITIZE=ON -DVANTELIX_WERROR=ON >/dev/null
cmake --build "$top/build-asan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$top/build-asan" --output-on-failure -j2 | tee "$summary"
count_results

echo "== Fuzzing (short runs)"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVANTELIX_FUZZ=ON -DVANTELIX_TESTS=OFF -DVANTELIX_WERROR=ON >/dev/null
cmake --build "$top/build-fuzz"
seeds="$top/build-fuzz/seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
cp "$top"/tests/corpus/*.bin "$top/build-native/bin/Vantelix.bin" "$seeds/"
fuzz_seconds=${FUZZ_SECONDS:-20}
"$top/build-fuzz/bin/database_fuzz" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$seeds" 2>&1 |
    grep -E "^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)"
"$top/build-fuzz/bin/energy_text_fuzz" -max_total_time="$fuzz_seconds" -print_final_stats=1 2>&1 |
    grep -E "^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)"
# The packer's input: the start of the demonstration table, read as UTF-8
# (the first byte picks the encoding and the form of the dump).
csv_seeds="$top/build-fuzz/csv-seeds"
rm -rf "$csv_seeds" && mkdir -p "$csv_seeds"
{ printf '\000'; head -n 20 "$top/data/elements.csv"; } > "$csv_seeds/elements.csv"
"$top/build-fuzz/bin/csv_fuzz" -max_total_time="$fuzz_seconds" -max_len=2048 -print_final_stats=1 \
    "$csv_seeds" 2>&1 | grep -E "^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)"

echo "== Windows tests under Wine"
(. "$top/scripts/wine-env.sh" && use_wine_build "$top/build-win" && ensure_wine_prefix)
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$top/scripts/wine-ctest.sh" "$top/build-win" |
    tee "$summary"
count_results

echo "== Everything ran in $(( $(date +%s) - start )) s"
echo "tests: $passed passed, $failed failed"
