#!/bin/bash
# vantelix-pack's time and peak memory beside the size of the data file it
# makes (goal: memory near the data file's size, whatever the CSV's size):
#  - tables of 1,000,000 and 10,000,000 records from vantelix-gen (seed 1);
#  - with --past-4gib, also a stream of short rows on standard input that
#    passes 4 GiB: refused at the row that passes it, naming its line
#    (needs about 4.3 GB of memory and a few minutes).
# Usage: pack_benchmark.sh BIN_FOLDER [WORK_FOLDER] [--past-4gib]
set -euo pipefail
bin=$(cd "$1" && pwd)
work=${2:-.}
past=${3:-}
mkdir -p "$work"
cd "$work"

megabytes() { echo "scale=1; $1 / 1000000" | bc; }

printf '%-40s %10s %10s %8s %12s %10s\n' "What" "CSV (MB)" "Data (MB)" "Seconds" \
    "Memory (MB)" "Memory/data"
for size in 1000000 10000000; do
    [ -f "pack-$size.csv" ] || "$bin/vantelix-gen" --seed 1 "$size" > "pack-$size.csv"
    /usr/bin/time -f "%e %M" -o time.tmp "$bin/vantelix-pack" "pack-$size.csv" "pack-$size.bin"
    read -r seconds kilobytes < time.tmp
    data=$(stat -c %s "pack-$size.bin")
    printf '%-40s %10s %10s %8s %12s %10s\n' "$size records" \
        "$(megabytes "$(stat -c %s "pack-$size.csv")")" "$(megabytes "$data")" "$seconds" \
        "$(megabytes $((kilobytes * 1024)))" \
        "$(echo "scale=2; $kilobytes * 1024 / $data" | bc)"
    rm -f "pack-$size.bin"
done

if [ "$past" = "--past-4gib" ]; then
    # 17-byte records: the 252,645,135th row passes 4 GiB.
    { echo "element,line,formula,energy_eV,detail_code"; yes "C,1s,C,1,0"; } |
        /usr/bin/time -f "%e %M" -o time.tmp "$bin/vantelix-pack" - past.bin 2> past.txt || true
    # time notes the refusal's status on a line of its own before the figures.
    read -r seconds kilobytes < <(tail -n 1 time.tmp)
    printf '%-40s %10s %10s %8s %12s %10s\n' "short rows past 4 GiB, standard input" "-" \
        "refused" "$seconds" "$(megabytes $((kilobytes * 1024)))" "-"
    head -n 1 past.txt
fi
rm -f time.tmp past.txt
