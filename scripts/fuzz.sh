#!/bin/bash
# Builds the libFuzzer targets (clang, with ASan and UBSan) in build-fuzz/ and
# runs each for SECONDS (default 20), one after another, seeded with the
# corpus of broken files, the demonstration data and the inputs earlier runs
# found (kept in build-fuzz/corpus/TARGET). Needs the native build (for
# Vantelix.bin). Every target runs even after another has found something; a
# finding prints the fuzzer's report and the path of the input that shows it
# (build-fuzz/findings/TARGET/crash-<hash>); replay it with
# build-fuzz/bin/TARGET build-fuzz/findings/TARGET/crash-<hash>.
# Usage: fuzz.sh [SECONDS]    exits 1 when any target found something
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fuzz_seconds=${1:-20}
fuzz=$top/build-fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVANTELIX_FUZZ=ON -DVANTELIX_TESTS=OFF -DVANTELIX_WERROR=ON >/dev/null || exit 1
cmake --build "$fuzz" || exit 1

# Fresh seeds for every target, beside the corpus each keeps.
seeds=$fuzz/seeds
rm -rf "$seeds" && mkdir -p "$seeds/database_fuzz" "$seeds/energy_text_fuzz" \
    "$seeds/csv_fuzz" "$seeds/find_arguments_fuzz" "$seeds/peaks_fuzz" "$seeds/vamas_fuzz" \
    "$seeds/prodigy_xy_fuzz" "$seeds/two_column_fuzz"
cp "$top"/tests/corpus/*.bin "$top/build-native/bin/Vantelix.bin" "$seeds/database_fuzz/"
# The packer's input: the start of the demonstration table, read as UTF-8
# (the first byte picks the encoding and the form of the dump).
{ printf '\000'; head -n 20 "$top/data/elements.csv"; } > "$seeds/csv_fuzz/elements.csv"
# vantelix-find's arguments and input lines, seeded from its tests' cases.
cp "$top"/tests/fuzz/find_seeds/* "$seeds/find_arguments_fuzz/"
# The peak search: a counted block of 0.5 eV steps with one line on a slope.
python3 -c 'import struct,sys,math; sys.stdout.buffer.write(bytes([1, 243, 1]) + b"".join(struct.pack("<h", int(200 + i + 3000 * math.exp(-((i - 60) / 3.0) ** 2))) for i in range(160)))' \
    > "$seeds/peaks_fuzz/line.bin"
# The spectrum readers: the small files of their tests (written by
# tools_tests' DISABLED_WriteFuzzSeeds) and the smallest real VAMAS file.
cp "$top"/tests/fuzz/scan_seeds/vamas/* "$top/tests/data/scans/staib_aes_diff.vms" \
    "$seeds/vamas_fuzz/"
cp "$top"/tests/fuzz/scan_seeds/xy/* "$seeds/prodigy_xy_fuzz/"
cp "$top"/tests/fuzz/scan_seeds/text/* "$seeds/two_column_fuzz/"

found=""
# run_target TARGET [libFuzzer options...]: runs in build-fuzz (the find
# target writes its small data file into the folder it runs in).
run_target() {
    target=$1
    shift
    corpus=$fuzz/corpus/$target
    findings=$fuzz/findings/$target
    log=$fuzz/findings/$target.log
    mkdir -p "$corpus" "$findings"
    echo "-- $target, $fuzz_seconds s"
    if (cd "$fuzz" && "./bin/$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
            -artifact_prefix="$findings/" "$@" "$corpus" "$seeds/$target" >"$log" 2>&1); then
        grep -E "^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)" "$log"
    else
        echo "$target FOUND SOMETHING; the fuzzer's report:"
        grep -v -E "^(#[0-9]+|INFO:)" "$log" | tail -n 60
        echo "$target: its input: $(ls -t "$findings"/* 2>/dev/null | head -n 1)"
        found="$found $target"
    fi
}

run_target database_fuzz
run_target energy_text_fuzz
run_target csv_fuzz -max_len=2048
run_target find_arguments_fuzz
run_target peaks_fuzz -max_len=8192
run_target vamas_fuzz
run_target prodigy_xy_fuzz
run_target two_column_fuzz

if [ -n "$found" ]; then
    echo "fuzzing found something in:$found" >&2
    exit 1
fi
