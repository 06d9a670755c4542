#!/usr/bin/env python3
"""Runs vantelix-find --spectrum on every block of tests/data/scans/surveys.csv
and prints, as a Markdown table, what each names against what its sample must,
may and must not show, then the totals at the default tolerance and at
--tol 1 and --tol 2. The README's corpus table is this script's output; the
native test SurveyCorpus checks the same figures.

Usage: corpus_table.py [BIN_DIR]   (default: build-native/bin)
"""
import csv
import io
import os
import shlex
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCANS = os.path.join(TOP, "tests", "data", "scans")


def read_rows():
    with open(os.path.join(SCANS, "surveys.csv"), newline="") as f:
        return list(csv.DictReader(f))


def row_options(row):
    known = row["how_known"]
    return shlex.split(known.split("options:")[1]) if "options:" in known else []


def named_elements(find, row, extra):
    path = os.path.join("tests", "data", "scans", row["file"])
    command = [find, "--spectrum", path, "--block", row["block"], "--format", "csv"]
    run = subprocess.run(command + row_options(row) + extra, capture_output=True, text=True,
                         cwd=TOP, check=False)
    if run.returncode != 0:
        sys.exit("%s: %s" % (" ".join(command), run.stderr.strip()))
    names, possible = [], set()
    for line in csv.DictReader(io.StringIO(run.stdout)):
        element = line["element"]
        if element and element not in names:
            names.append(element)
        if element and "possible:" in line["evidence"]:
            possible.add(element)
    return names, possible


def judge(row, names):
    must, may = row["must"].split(), row["may"].split()
    missed = [e for e in must if e not in names]
    false = [e for e in names if e not in must and e not in may]
    return missed, false


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build-native", "bin")
    find = os.path.join(bin_dir, "vantelix-find")
    rows = read_rows()
    print("| File | Block | Sample | Must name | Named (? possible) | Missed | False |")
    print("|---|---:|---|---|---|---|---|")
    totals = []
    for extra, label in (([], "defaults"), (["--tol", "1"], "--tol 1"), (["--tol", "2"], "--tol 2")):
        must = found = false_count = 0
        for row in rows:
            names, possible = named_elements(find, row, extra)
            missed, false = judge(row, names)
            must += len(row["must"].split())
            found += len(row["must"].split()) - len(missed)
            false_count += len(false)
            if not extra:
                shown = " ".join(n + ("?" if n in possible else "") for n in names)
                print("| %s | %s | %s | %s | %s | %s | %s |" % (
                    row["file"], row["block"], row["sample"], row["must"], shown,
                    " ".join(missed), " ".join(false)))
        totals.append((label, found, must, false_count, false_count / len(rows)))
    print()
    print("| Tolerance | Must-name elements found | False elements | False a block |")
    print("|---|---:|---:|---:|")
    for label, found, must, false_count, per_block in totals:
        print("| %s | %d of %d | %d | %.2f |" % (label, found, must, false_count, per_block))


if __name__ == "__main__":
    main()
