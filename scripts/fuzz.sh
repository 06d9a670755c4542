#!/bin/bash
# Builds the libFuzzer targets (clang, with ASan and UBSan) in build-fuzz/ and
# runs each target of tests/fuzz/targets.txt for SECONDS (default 20), one
# after another, seeded with the seeds the list names and the inputs earlier
# runs found (kept in build-fuzz/corpus/TARGET), with the libFuzzer options
# the list gives. Every target runs even after another has found something; a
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

# The targets, their seeds and options: tests/fuzz/targets.txt, the one list.
# Fresh seeds for every target, beside the corpus each keeps.
seeds=$fuzz/seeds
rm -rf "$seeds"
targets=()
declare -A target_options
while read -r -a words; do
    target=${words[0]:-}
    case "$target" in '' | '#'*) continue ;; esac
    targets+=("$target")
    mkdir -p "$seeds/$target"
    options=""
    for word in "${words[@]:1}"; do
        case "$word" in
            -*) options="$options $word" ;;
            *)
                # A folder gives its files; a file or a pattern, what it names.
                if [ -d "$top/$word" ]; then
                    cp "$top/$word"/* "$seeds/$target/"
                else
                    (cd "$top" && cp $word "$seeds/$target/") || exit 1
                fi
                ;;
        esac
    done
    target_options[$target]=$options
done < "$top/tests/fuzz/targets.txt"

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

for target in "${targets[@]}"; do
    # shellcheck disable=SC2086 # the options are words
    run_target "$target" ${target_options[$target]}
done

if [ -n "$found" ]; then
    echo "fuzzing found something in:$found" >&2
    exit 1
fi
