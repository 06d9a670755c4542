#!/usr/bin/python3
"""Writes data/elements.csv: core-level binding energies of the elements.

Source: the xray_levels table of Debian's python3-xraydb (public domain),
Elam, Ravel and Sieber's compilation, which follows Williams' table in the
X-ray Data Booklet. Elements Z = 3 to 92, levels from 10 eV to 1500 eV, in
XPS notation. The formula is the element symbol and the detail code 0:
these are not records of a chemical-state database.

Run with Debian's own interpreter (/usr/bin/python3), which sees the package.
"""
import csv
import os
import sys

import xraydb

# IUPAC level names in XPS notation, in order of increasing binding energy
# within each shell family.
LEVEL_NAMES = [
    ("K", "1s"),
    ("L1", "2s"), ("L2", "2p1/2"), ("L3", "2p3/2"),
    ("M1", "3s"), ("M2", "3p1/2"), ("M3", "3p3/2"), ("M4", "3d3/2"), ("M5", "3d5/2"),
    ("N1", "4s"), ("N2", "4p1/2"), ("N3", "4p3/2"), ("N4", "4d3/2"), ("N5", "4d5/2"),
    ("N6", "4f5/2"), ("N7", "4f7/2"),
    ("O1", "5s"), ("O2", "5p1/2"), ("O3", "5p3/2"), ("O4", "5d3/2"), ("O5", "5d5/2"),
    ("P1", "6s"), ("P2", "6p1/2"), ("P3", "6p3/2"),
]
LOWEST_EV = 10.0
HIGHEST_EV = 1500.0


def level_rows(symbol):
    db = xraydb.get_xraydb()
    table = db.tables["xray_levels"]
    found = {
        row.iupac_symbol: row.absorption_edge
        for row in db.session.execute(table.select().where(table.c.element == symbol))
    }
    for iupac, xps in LEVEL_NAMES:
        energy = found.get(iupac)
        if energy is not None and LOWEST_EV <= energy <= HIGHEST_EV:
            yield [symbol, xps, symbol, "%.2f" % energy, "0"]


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "elements.csv")
    with open(target, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["element", "line", "formula", "energy_eV", "detail_code"])
        for z in range(3, 93):
            for row in level_rows(xraydb.atomic_symbol(z)):
                writer.writerow(row)


if __name__ == "__main__":
    main()
