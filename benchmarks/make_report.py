#!/usr/bin/python3
"""Turns the figures of run-benchmarks.sh into one Markdown report.

Usage: make_report.py BENCH_DIR
"""
import json
import os
import platform
import subprocess
import sys


def machine():
    cpu = "unknown processor"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    try:
        wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    except OSError:
        wine = "no wine"
    return "%s, %d cores, %s %s, %s" % (cpu, os.cpu_count(), platform.system(),
                                         platform.release(), wine)


def core_table(directory):
    with open(os.path.join(directory, "core.json")) as source:
        results = json.load(source)["benchmarks"]
    medians = {}
    for result in results:
        # The record benchmarks are NAME/RECORDS; the spectrum read has no size.
        if result.get("aggregate_name") == "median" and "/" in result["run_name"]:
            name, size = result["run_name"].split("/")
            medians[(name, int(size))] = result
    lines = ["| Benchmark | Records | Time (ms) | Records per second | Time / one-pass read |",
             "|---|---:|---:|---:|---:|"]
    for (name, size), result in sorted(medians.items(), key=lambda item: (item[0][1], item[0][0])):
        baseline = medians[("ReadEveryByteOnce", size)]["real_time"]
        lines.append("| %s | %d | %.3f | %.3g | %.2f |" % (
            name, size, result["real_time"], result["items_per_second"],
            result["real_time"] / baseline))
    return lines


def spectrum_lines(directory):
    with open(os.path.join(directory, "core.json")) as source:
        results = json.load(source)["benchmarks"]
    lines = []
    for result in results:
        if result.get("aggregate_name") == "median" and result["run_name"] == "ReadSixtyBlockVamas":
            lines.append("Reading a 60-block VAMAS file (%.0f kB, %.0f points), as --list-blocks "
                         "does: %.2f ms (goal: well under 50 ms)." % (
                             result["file_kB"], result["points"], result["real_time"]))
    return lines


def read_pairs(path):
    figures = {}
    with open(path) as source:
        for line in source:
            parts = line.split()
            if len(parts) >= 2:
                figures[parts[0]] = (float(parts[1]), " ".join(parts[2:]))
    return figures


UI_GOALS = {
    "startup": ("start-up to a ready dialog (open, validate, element list)", "< 50 ms", "n"),
    "choose_element": ("choosing the most frequent element (line list)", "", "n"),
    "find_typical": ("Find 284.8 ± 0.5, any element", "< 50 ms", "n"),
    "find_all": ("Find that matches every record", "with sort < 1 s", "n"),
    "sort_formula": ("header click: sort every row by Formula", "", "n log n"),
    "show_this": ("Show this, most frequent element", "", "n"),
    "phase_clear_all": ("phase: emptying a full results list", "", "n"),
    "phase_delete_all_items_only": ("phase: the same by LVM_DELETEALLITEMS alone", "", "n"),
    "phase_fill_all": ("phase: filling the list with every record", "", "n"),
}


def ui_table(directory):
    small = read_pairs(os.path.join(directory, "ui-33000.txt"))
    large = read_pairs(os.path.join(directory, "ui-330000.txt"))
    lines = ["| Dialog action (median) | 33,000 records (ms) | 330,000 records (ms) | Growth | Bound | Goal at 33,000 |",
             "|---|---:|---:|---:|---|---|"]
    for key, (title, goal, bound) in UI_GOALS.items():
        if key in small and key in large:
            growth = large[key][0] / small[key][0] if small[key][0] else 0
            lines.append("| %s | %.1f | %.1f | %.1f× | %s | %s |" % (
                title, small[key][0], large[key][0], growth, bound, goal))
    return lines


SPECTRA_ROWS = [
    ("start_to_first_paint", "the program started on the survey, to its first complete paint", ""),
    ("open_to_first_paint", "opening the survey in the open window, to the first complete paint",
     "< 100 ms"),
    ("phase_read_and_analyse", "part: the library reading and analysing it", ""),
    ("phase_read_analyse_fill", "part: that and filling the controls", ""),
    ("phase_first_paint", "part: the first paint", ""),
    ("select_peak", "selecting a peak, its records listed and painted", ""),
    ("pan_redraw", "one frame while panning", "< 16 ms"),
    ("wheel_zoom_redraw", "one frame while zooming with the wheel", ""),
]


def spectra_table(directory):
    path = os.path.join(directory, "spectra.txt")
    if not os.path.exists(path):
        return []
    figures = read_pairs(path)
    lines = ["| Spectrum window, 1,351-point survey | Median (ms) | Slowest | Goal |",
             "|---|---:|---|---|"]
    for key, title, goal in SPECTRA_ROWS:
        if key in figures:
            slowest = figures[key][1].split()[0].replace("max=", "")
            lines.append("| %s | %.1f | %s | %s |" % (title, figures[key][0], slowest, goal))
    return lines


FIND_ROWS = [
    ("find_one", "vantelix-find, one query"),
    ("sqlite_plain_one", "sqlite3, no index, one query"),
    ("sqlite_indexed_one", "sqlite3, index on energy, one query"),
    ("awk_one", "awk over the CSV, one query"),
    ("find_batch", "vantelix-find, 1,000 peaks"),
    ("sqlite_plain_batch", "sqlite3, no index, 1,000 peaks"),
    ("sqlite_indexed_batch", "sqlite3, index on energy, 1,000 peaks"),
    ("awk_batch", "awk over the CSV, 1,000 peaks (bucketed)"),
]


def find_table(directory):
    figures = read_pairs(os.path.join(directory, "find.txt"))
    lines = ["| Tool (1,000,000 records) | Seconds | Rows | Time / vantelix-find |",
             "|---|---:|---:|---:|"]
    for key, title in FIND_ROWS:
        if key in figures:
            own = figures["find_batch" if "batch" in key else "find_one"][0]
            lines.append("| %s | %.3f | %s | %.2f |" % (title, figures[key][0], figures[key][1],
                                                       figures[key][0] / own))
    return lines


def main():
    directory = sys.argv[1]
    pack = read_pairs(os.path.join(directory, "pack.txt"))
    out = ["Measured on: %s." % machine(), "",
           "Native core (Google Benchmark, median of 3 repetitions):", ""]
    out += core_table(directory)
    out += [""] + spectrum_lines(directory)
    out += ["", "Dialog under Wine (in-process, QueryPerformanceCounter, median after one warm-up):", ""]
    out += ui_table(directory)
    spectra = spectra_table(directory)
    if spectra:
        out += ["", "Spectrum window under Wine (in-process, QueryPerformanceCounter):", ""] + spectra
    out += ["", "Peak identification against general tools (one query: 284.8 ± 0.5 eV):", ""]
    out += find_table(directory)
    if "pack_1000000" in pack:
        out += ["", "vantelix-pack of 1,000,000 records: %.2f s." % pack["pack_1000000"][0]]
    print("\n".join(out))


if __name__ == "__main__":
    main()
