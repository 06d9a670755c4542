#!/bin/bash
# Runs every benchmark and writes build-bench/benchmark-results.md:
#  - the native core (Google Benchmark) at 33,000 and 1,000,000 records,
#    beside a one-pass read of the same file, and the reading of a 60-block,
#    600 KB VAMAS file;
#  - the Windows dialog in-process under Wine at 33,000 and 330,000 records,
#    and the spectrum window on a real 1,351-point survey;
#  - vantelix-find against sqlite3 (with and without an index) and awk on the
#    1,000,000-record table: one query and a batch of 1,000 peaks;
#  - vantelix-find's surveys and a streamed batch of 100,000 energies
#    (benchmarks/find_benchmark.sh, printed as it runs);
#  - vantelix-pack's time and peak memory beside the data file's size
#    (benchmarks/pack_benchmark.sh, printed as it runs).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh" libbenchmark-dev sqlite3 python3 bc
"$top/scripts/build.sh" "$top/build-native" "$top/build-win"
bench="$top/build-bench"
mkdir -p "$bench"
cd "$bench"
native="$top/build-native/bin"

echo "== Tables"
for size in 33000 330000 1000000; do
    if [ ! -f "table-$size.bin" ]; then
        "$native/vantelix-gen" --seed 1 "$size" > "table-$size.csv"
        "$native/vantelix-pack" "table-$size.csv" "table-$size.bin"
    fi
done
start=$(date +%s.%N)
"$native/vantelix-pack" table-1000000.csv packed-again.bin
echo "pack_1000000 $(echo "$(date +%s.%N) - $start" | bc -l)" > pack.txt
rm -f packed-again.bin

echo "== Native core"
"$native/core_benchmark" --benchmark_format=json --benchmark_out=core.json \
    --benchmark_out_format=json --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true >/dev/null

echo "== Dialog under Wine"
cat > ui-run.sh <<EOS
#!/bin/sh
set -eu
. "$top/scripts/wine-env.sh"
use_wine_build "$top/build-win"
start_wine_session
wine "$top/build-win/bin/ui_benchmark.exe" table-33000.bin 7 > ui-33000.txt
wine "$top/build-win/bin/ui_benchmark.exe" table-330000.bin 3 > ui-330000.txt
wine "$top/build-win/bin/spectrum_window_benchmark.exe" "$top/tests/data/scans/mgfe2o4-spent-survey.vms" 15 > spectra.txt
end_wine_session
EOS
chmod +x ui-run.sh
(. "$top/scripts/wine-env.sh" && use_wine_build "$top/build-win" && ensure_wine_prefix)
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" ./ui-run.sh

echo "== vantelix-find, sqlite3 and awk"
"$top/benchmarks/compare_find.sh" "$native/vantelix-find" table-1000000 > find.txt

echo "== vantelix-find surveys and a streamed batch"
"$top/benchmarks/find_benchmark.sh" "$native" . | tee find-survey.txt

echo "== vantelix-pack memory"
"$top/benchmarks/pack_benchmark.sh" "$native" . | tee pack-memory.txt

echo "== Report"
/usr/bin/python3 "$top/benchmarks/make_report.py" "$bench" > benchmark-results.md
cat benchmark-results.md
