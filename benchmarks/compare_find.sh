#!/bin/bash
# One query (284.8 +- 0.5 eV) and a batch of 1,000 peaks against TABLE.bin and
# TABLE.csv, answered by vantelix-find, sqlite3 without and with an index on
# energy, and awk. Prints "name seconds rows" lines; the row counts must agree.
# Usage: compare_find.sh VANTELIX_FIND TABLE
# Both ends of each window are included, as in search/match.h, which also says
# what this script assumes about the CSV's columns.
set -euo pipefail
find_tool=$1
table=$2

seconds() { # runs "$@" once, prints the seconds it took
    local start end
    start=$(date +%s.%N)
    "$@" > out.tmp
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

median3() { # the median time of three runs of "$@"
    { seconds "$@"; seconds "$@"; seconds "$@"; } | sort -g | sed -n 2p
}

# The peak list: 1,000 energies spread over 0-1,500 eV (seeded, repeatable).
awk 'BEGIN { srand(7); for (i = 0; i < 1000; i++) printf "%.2f\n", rand() * 1500 }' > peaks.txt

# sqlite3 tables: one plain, one with an index on energy.
for variant in plain indexed; do
    rm -f "$variant.sqlite"
    sqlite3 "$variant.sqlite" <<EOS
CREATE TABLE records(element TEXT, line TEXT, formula TEXT, energy_eV REAL, detail_code TEXT);
.mode csv
.import --skip 1 $table.csv records
EOS
done
sqlite3 indexed.sqlite "CREATE INDEX records_energy ON records(energy_eV);"
awk '{ printf "SELECT * FROM records WHERE energy_eV BETWEEN %.2f AND %.2f;\n", $1 - 0.5, $1 + 0.5 }' \
    peaks.txt > peaks.sql

find_one() { "$find_tool" 284.8 --tol 0.5 --format csv --data "$table.bin"; }
find_batch() { "$find_tool" - --tol 0.5 --format csv --data "$table.bin" < peaks.txt; }
sqlite_one() { sqlite3 -csv "$1.sqlite" "SELECT * FROM records WHERE energy_eV BETWEEN 284.3 AND 285.3;"; }
sqlite_batch() { sqlite3 -csv "$1.sqlite" < peaks.sql; }
# Energy is the second-to-last field whatever commas a quoted formula holds.
awk_one() { awk -F, 'NR > 1 && $(NF-1) >= 284.3 && $(NF-1) <= 285.3' "$table.csv"; }
# Peaks are bucketed by whole eV, so each record is checked against nearby peaks only.
awk_batch() {
    awk -F, 'NR == FNR { n = int($1); peaks[n] = peaks[n] " " $1; next }
        FNR > 1 { e = $(NF-1) + 0
            for (b = int(e - 0.5) - 1; b <= int(e + 0.5) + 1; b++)
                if (b in peaks) { k = split(peaks[b], list, " ")
                    for (i = 1; i <= k; i++) if (e >= list[i] - 0.5 && e <= list[i] + 0.5) print } }' \
        peaks.txt "$table.csv"
}

report() { # name, then the command
    local name=$1
    shift
    local time
    time=$("$@")
    echo "$name $time $(grep -c -v '^measured_eV,' out.tmp || true)"
}

report find_one median3 find_one
report sqlite_plain_one median3 sqlite_one plain
report sqlite_indexed_one median3 sqlite_one indexed
report awk_one median3 awk_one
report find_batch seconds find_batch
report sqlite_plain_batch seconds sqlite_batch plain
report sqlite_indexed_batch seconds sqlite_batch indexed
report awk_batch seconds awk_batch
rm -f out.tmp
