#!/bin/bash
# Builds the libFuzzer targets (clang, with ASan and UBSan) in build-fuzz/ and
# runs each for SECONDS (default 20), seeded with the corpus of broken files
# and the demonstration data. Needs the native build (for Vantelix.bin).
# A finding is written to the current folder as crash-<hash>; replay it with
# build-fuzz/bin/TARGET crash-<hash>.
# Usage: fuzz.sh [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fuzz_seconds=${1:-20}
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVANTELIX_FUZZ=ON -DVANTELIX_TESTS=OFF -DVANTELIX_WERROR=ON >/dev/null
cmake --build "$top/build-fuzz"
seeds="$top/build-fuzz/seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
cp "$top"/tests/corpus/*.bin "$top/build-native/bin/Vantelix.bin" "$seeds/"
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
# vantelix-find's arguments and input lines, seeded from its tests' cases; it
# writes its small data file into the folder it runs in.
find_seeds="$top/build-fuzz/find-seeds"
rm -rf "$find_seeds" && mkdir -p "$find_seeds"
cp "$top"/tests/fuzz/find_seeds/* "$find_seeds/"
(cd "$top/build-fuzz" && ./bin/find_arguments_fuzz -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    "$find_seeds" 2>&1) | grep -E "^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)"
