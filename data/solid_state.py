"""The solid-state reference levels that both generators give the elements
xraydb lists as gases (data/solid_state_levels.csv), and the offset each one
moves its element's levels by.

xraydb's xray_levels table gives N, O, F, Ne, Cl, Ar, Kr and Xe as free atoms
or molecules, referenced to the vacuum level: 5 to 13 eV above where a solid
shows them. Each row of the CSV names one level of one element and one
binding energy measured in one compound (a published value, cited in the
row); the element's other core levels move by the same amount, which keeps
their spacing as xraydb gives it.

The valence shell is another matter. The offset is a core level's shift from
the free atom to one compound; the outermost shell (N, O and F 2s and 2p, Cl
and Ar 3s and 3p, Kr 4s and 4p, Xe 5s and 5p, Ne 2s and 2p) is what bonds,
or, in an implanted noble gas, what meets the host's bands, and in a solid it
broadens into bands whose place depends on the compound: O 2s moved with
O 1s lands at 28.7 eV, while oxides show it near 21 to 24 eV. So an element
of the CSV carries no photoelectron line of its valence shell
(carried_level): those levels lie in or beside the valence band, where a
survey's identification has nothing to gain from a misplaced line. The shell
is the outermost one the element's tabulated levels reach; for these
elements it holds every level below about 40 eV once moved (and Ne 2s, at
48.5 eV as a gas). The Z+1 Auger estimate still needs a valence energy
(KL23L23 subtracts the L2,3 levels of Z and of Z+1) and takes the moved one:
referred to the Fermi level like the core levels, it is the closer guess.
"""
import csv
import os

SOLID_STATE_CSV = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               "solid_state_levels.csv")

# XPS names of the levels a row may name, and their IUPAC names.
XPS_TO_IUPAC = {
    "1s": "K", "2s": "L1", "2p1/2": "L2", "2p3/2": "L3",
    "3s": "M1", "3p1/2": "M2", "3p3/2": "M3", "3d3/2": "M4", "3d5/2": "M5",
    "4s": "N1", "4p1/2": "N2", "4p3/2": "N3", "4d3/2": "N4", "4d5/2": "N5",
}


def read_solid_state_levels(path=SOLID_STATE_CSV):
    """symbol -> {"level": XPS name, "iupac": IUPAC name, "binding": eV,
    "compound": text, "reference": text}, one row an element."""
    levels = {}
    with open(path, newline="", encoding="utf-8") as table:
        for row in csv.DictReader(table):
            symbol = row["element"]
            if symbol in levels:
                raise ValueError("%s: %s twice" % (path, symbol))
            if row["level"] not in XPS_TO_IUPAC:
                raise ValueError("%s: %s: unknown level %s" % (path, symbol, row["level"]))
            levels[symbol] = {"level": row["level"], "iupac": XPS_TO_IUPAC[row["level"]],
                              "binding": float(row["binding_eV"]),
                              "compound": row["compound"], "reference": row["reference"]}
    return levels


# IUPAC shell letters, innermost first.
SHELLS = "KLMNOP"


def valence_shell(iupac_names):
    """The outermost shell letter among an element's IUPAC level names."""
    return max((name[0] for name in iupac_names), key=SHELLS.index)


def carried_level(symbol, iupac, iupac_names, levels):
    """Whether the tables carry this level as a line: every level of an
    element the CSV does not name, and the core levels of one it names (not
    its valence shell, see above); iupac_names are the element's tabulated
    levels."""
    return symbol not in levels or iupac[0] != valence_shell(iupac_names)


def level_offsets(levels, tabulated):
    """symbol -> the offset (eV) that takes the element's tabulated level to
    its solid-state value; tabulated(symbol, iupac) gives xraydb's energy."""
    offsets = {}
    for symbol, row in levels.items():
        energy = tabulated(symbol, row["iupac"])
        if energy is None:
            raise ValueError("%s %s: no tabulated level to move" % (symbol, row["level"]))
        offsets[symbol] = row["binding"] - energy
    return offsets
