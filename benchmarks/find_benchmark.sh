#!/bin/bash
# vantelix-find's spectra, surveys and streamed batches, timed, in one run:
#  - a spectrum of 1,351 points (a survey at 1 eV steps): reading it,
#    finding its peaks and identifying them, step by step in process, and
#    vantelix-find --spectrum as a whole process (goal: under 20 ms);
#  - a survey of 100 and of 1,000 peaks over 33,000 and 1,000,000 records
#    (goal: 1,000 peaks over 1,000,000 records in under 1 s);
#  - surveys whose peaks crowd one partner window, over the demonstration
#    table: 32,000 equal peaks and 100,000 peaks within 20 eV (each partner
#    look-up should stay logarithmic in the peaks);
#  - a batch of 100,000 energies over 1,000,000 records, streamed, with its
#    time and peak memory next to sqlite3 with an index on energy (goal: at
#    most half sqlite3's time).
# Tables are made with vantelix-gen (seed 1) unless they exist already.
# Usage: find_benchmark.sh BIN_FOLDER [WORK_FOLDER]
set -euo pipefail
bin=$(cd "$1" && pwd)
work=${2:-.}
mkdir -p "$work"
cd "$work"

# The spectrum: the steps in process, then 21 whole processes on the
# demonstration data beside the programs, beside 21 runs of --version (the
# cost of starting a process here): the median wall time and the median
# processor time (user + system; a loaded machine's wall time also holds
# the waits for a processor).
"$bin/scan_benchmark" "$bin/Vantelix.bin"
"$bin/scan_benchmark" --write survey-1351.txt
TIMEFORMAT='%3R %3U %3S'
# Prints "wall_ms processor_ms", the medians of 21 runs of "$@".
median_process() {
    for run in $(seq 21); do
        { time "$@" > out.tmp; } 2>&1
    done > process-times.txt
    echo "$(awk '{ print $1 * 1000 }' process-times.txt | sort -g | sed -n 11p)" \
        "$(awk '{ print ($2 + $3) * 1000 }' process-times.txt | sort -g | sed -n 11p)"
}
printf '%-56s %8s %14s\n' "Process (median of 21)" "Wall ms" "Processor ms"
printf '%-56s %8s %14s\n' "vantelix-find --spectrum, 1,351 points, csv" \
    $(median_process "$bin/vantelix-find" --spectrum survey-1351.txt --data "$bin/Vantelix.bin" \
        --format csv)
printf '%-56s %8s %14s\n\n' "vantelix-find --version (starting a process)" \
    $(median_process "$bin/vantelix-find" --version)
rm -f process-times.txt

for size in 33000 1000000; do
    if [ ! -f "table-$size.bin" ]; then
        "$bin/vantelix-gen" --seed 1 "$size" > "table-$size.csv"
        "$bin/vantelix-pack" "table-$size.csv" "table-$size.bin"
    fi
done

# Peak lists spread over 0-1,500 eV (seeded, repeatable).
peaks() { awk -v n="$1" -v seed="$2" 'BEGIN { srand(seed); for (i = 0; i < n; i++) printf "%.2f\n", rand() * 1500 }'; }
peaks 100 11 > peaks-100.txt
peaks 1000 12 > peaks-1000.txt
peaks 100000 13 > batch-100000.txt
# Fe 3p (52.70 eV) is an unresolved doublet: every peak's partner is expected
# at that same energy, among all the other peaks. 40-60 eV holds the 3p and
# 4f doublets of many elements.
awk 'BEGIN { for (i = 0; i < 32000; i++) print "52.70" }' > equal-32000.txt
awk 'BEGIN { srand(16); for (i = 0; i < 100000; i++) printf "%.2f\n", 40 + rand() * 20 }' \
    > dense-100000.txt

# Prints "seconds peak_kB" of one run of "$@" (input from $input, output counted).
measure() {
    /usr/bin/time -f "%e %M" -o time.tmp "$@" < "$input" > out.tmp
    cat time.tmp
}

# The median of three runs by time; prints "seconds peak_kB".
median3() {
    { measure "$@"; measure "$@"; measure "$@"; } | sort -g | sed -n 2p
}

printf '%-44s %10s %12s %10s\n' "What" "Seconds" "Peak memory" "Rows"
for size in 33000 1000000; do
    for n in 100 1000; do
        input=peaks-$n.txt
        result=$(median3 "$bin/vantelix-find" --survey - --tol 0.5 --format csv --data "table-$size.bin")
        printf '%-44s %10s %9s kB %10s\n' "survey of $n peaks, $size records" \
            $result "$(($(wc -l < out.tmp) - 1))"
    done
done

for list in "equal-32000:32,000 equal peaks (52.70 eV)" \
    "dense-100000:100,000 peaks within 40-60 eV"; do
    input=${list%%:*}.txt
    result=$(median3 "$bin/vantelix-find" --survey - --tol 0.5 --format csv \
        --data "$bin/Vantelix.bin")
    printf '%-44s %10s %9s kB %10s\n' "survey of ${list#*:}" $result "$(($(wc -l < out.tmp) - 1))"
done

input=batch-100000.txt
result=$(measure "$bin/vantelix-find" - --tol 0.5 --format csv --data table-1000000.bin)
find_seconds=${result% *}
printf '%-44s %10s %9s kB %10s\n' "vantelix-find, 100,000 energies, streamed" $result \
    "$(($(wc -l < out.tmp) - 1))"

rm -f indexed.sqlite
sqlite3 indexed.sqlite <<EOS
CREATE TABLE records(element TEXT, line TEXT, formula TEXT, energy_eV REAL, detail_code TEXT);
.mode csv
.import --skip 1 table-1000000.csv records
CREATE INDEX records_energy ON records(energy_eV);
EOS
awk '{ printf "SELECT * FROM records WHERE energy_eV BETWEEN %.2f AND %.2f;\n", $1 - 0.5, $1 + 0.5 }' \
    batch-100000.txt > batch-100000.sql
input=batch-100000.sql
result=$(measure sqlite3 -csv indexed.sqlite)
sqlite_seconds=${result% *}
printf '%-44s %10s %9s kB %10s\n' "sqlite3 with an index, the same batch" $result "$(wc -l < out.tmp)"
echo "vantelix-find / sqlite3 time: $(echo "scale=2; $find_seconds / $sqlite_seconds" | bc -l)"
rm -f out.tmp time.tmp
