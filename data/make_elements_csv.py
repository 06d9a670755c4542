#!/usr/bin/python3
"""Writes data/elements.csv: core-level binding energies of the elements.

Source: the xray_levels table of Debian's python3-xraydb (public domain),
Elam, Ravel and Sieber's compilation, which follows Williams' table in the
X-ray Data Booklet. Elements Z = 3 to 92, levels from 10 eV to 1500 eV, in
XPS notation. The formula is the element symbol and the detail code 0:
these are not records of a chemical-state database.

For the elements that are gases in their natural form, the xray_levels table
gives gas-phase binding energies referenced to the vacuum level (O 1s 543.1 eV,
N 1s 409.9 eV, Ar 2p3/2 248.4 eV, ...), 5 to 13 eV above where the same levels
are found in solids (O 1s of an oxide near 530 eV), so a survey of a solid
would never find them. Each element of data/solid_state_levels.csv takes the
one solid-state level it names there, a binding energy measured in one
compound and cited there (the line table's generator reads the same file):
the cited line takes the cited value, and every other core level of that
element in the table is moved by the same amount, which keeps the spacing of
the element's levels as the xray_levels table gives it. The element's valence
shell (O 2s and 2p, Ar 3s and 3p, ...: the outermost shell it has) gets no
record: in a solid it forms bands whose place depends on the compound, and
moved with the core levels it would be several eV wrong (O 2s at 28.7 eV,
where oxides show it near 21 to 24 eV); data/solid_state.py says more. The
10 eV to 1500 eV window is applied to the tabulated energies before the
move, so the element keeps the same core records. The gases the file does
not name keep their gas values, valence levels included. Every other
element's records are exactly those of the xray_levels table.

Run with Debian's own interpreter (/usr/bin/python3), which sees the package.
"""
import csv
import os
import sys

import xraydb

import solid_state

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

SOLID_STATE = solid_state.read_solid_state_levels()


def level_rows(symbol):
    db = xraydb.get_xraydb()
    table = db.tables["xray_levels"]
    found = {
        row.iupac_symbol: row.absorption_edge
        for row in db.session.execute(table.select().where(table.c.element == symbol))
    }
    levels = []
    for iupac, xps in LEVEL_NAMES:
        energy = found.get(iupac)
        if energy is None or not LOWEST_EV <= energy <= HIGHEST_EV:
            continue
        if solid_state.carried_level(symbol, iupac, found, SOLID_STATE):
            levels.append((xps, energy))
    shift = 0.0
    if symbol in SOLID_STATE:
        shift = SOLID_STATE[symbol]["binding"] - found[SOLID_STATE[symbol]["iupac"]]
    for xps, energy in levels:
        yield [symbol, xps, symbol, "%.2f" % (energy + shift), "0"]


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
