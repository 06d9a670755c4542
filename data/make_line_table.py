#!/usr/bin/python3
"""Writes data/line_table.inc: the photoelectron and Auger lines of Li to U.

Sources:
- Binding energies: the xray_levels table of Debian's python3-xraydb (public
  domain), Elam, Ravel and Sieber's compilation after Williams' table in the
  X-ray Data Booklet, read as data/make_elements_csv.py reads it; where it has
  no value, xraylib's EdgeEnergy.
- Photoionisation cross-sections: Debian's python3-xraylib (BSD-3-Clause;
  Schoonjans et al., Spectrochim. Acta B 66 (2011) 776), CSb_Photo_Partial
  (Kissel's partial cross-sections, per electron) times ElectronConfig.
- Auger kinetic energies: the Z+1 approximation of Chung and Jenkins,
  Surf. Sci. 22 (1970) 479 (also in Briggs and Seah, Practical Surface
  Analysis), on the same binding energies.

The cross-sections are carried on a fixed logarithmic grid of photon
energies, 100 eV to 10 keV in GRID_STEPS_PER_DECADE steps a decade. A line
keeps only the grid points (knots) above its edge that log-log interpolation
needs to stay within KNOT_TOLERANCE of xraylib: near an edge, where
d-subshell cross-sections rise thirtyfold within a few per cent of energy, the
knots are close; far above it, where the curve is nearly a power law, a few
suffice. Where xraydb puts an edge below xraylib's, the cross-section is
held at xraylib's value at its own edge down to xraydb's. The script then
measures the interpolation against xraylib at random energies and writes
the figure into the table's heading.

Run with Debian's own interpreter (/usr/bin/python3), which sees both
packages: /usr/bin/python3 data/make_line_table.py [output]
"""
import bisect
import math
import os
import random
import re
import sys

import numpy
import xraydb
import xraylib

LOWEST_Z = 3
HIGHEST_Z = 92
LOWEST_PHOTON_EV = 100.0
HIGHEST_PHOTON_EV = 10000.0
GRID_STEPS_PER_DECADE = 4000
GRID_STEPS = 2 * GRID_STEPS_PER_DECADE  # 100 eV .. 10 keV
LOWEST_LINE_EV = 5.0
HIGHEST_LINE_EV = 10000.0
# Log-log interpolation between knots is held within 1 % of xraylib at every
# grid point and half-way between them; the measurement below checks the 2 %
# promised at any energy from 1.05 times the edge.
KNOT_TOLERANCE = math.log(1.01)
ACCURACY_EDGE_FACTOR = 1.05
ACCURACY_SAMPLES_PER_LINE = 2000
# An Auger line computed below this kinetic energy is left out: its levels are
# shallow valence levels whose table values are as uncertain as the estimate,
# and its peak would sit in the secondary electrons' cascade.
LOWEST_AUGER_EV = 20.0

# IUPAC level, XPS name, n, l, 2j.
LEVELS = [
    ("K", "1s", 1, 0, 1),
    ("L1", "2s", 2, 0, 1), ("L2", "2p1/2", 2, 1, 1), ("L3", "2p3/2", 2, 1, 3),
    ("M1", "3s", 3, 0, 1), ("M2", "3p1/2", 3, 1, 1), ("M3", "3p3/2", 3, 1, 3),
    ("M4", "3d3/2", 3, 2, 3), ("M5", "3d5/2", 3, 2, 5),
    ("N1", "4s", 4, 0, 1), ("N2", "4p1/2", 4, 1, 1), ("N3", "4p3/2", 4, 1, 3),
    ("N4", "4d3/2", 4, 2, 3), ("N5", "4d5/2", 4, 2, 5),
    ("N6", "4f5/2", 4, 3, 5), ("N7", "4f7/2", 4, 3, 7),
    ("O1", "5s", 5, 0, 1), ("O2", "5p1/2", 5, 1, 1), ("O3", "5p3/2", 5, 1, 3),
    ("O4", "5d3/2", 5, 2, 3), ("O5", "5d5/2", 5, 2, 5),
    ("P1", "6s", 6, 0, 1), ("P2", "6p1/2", 6, 1, 1), ("P3", "6p3/2", 6, 1, 3),
]
TWO_J = {iupac: two_j for iupac, _, _, _, two_j in LEVELS}

# The Auger transitions computed per element: (family, first Z, last Z,
# transitions), each where the level table has its levels.
AUGER_SERIES = [
    ("KLL", 3, 20, ["KL23L23"]),
    ("KLL", 10, 20, ["KL1L23"]),
    ("LMM", 21, 36, ["L3M45M45", "L3M23M45", "L3M23M23", "L2M45M45"]),
    ("MNN", 37, 58, ["M5N45N45", "M4N45N45"]),
    ("MNN", 72, 83, ["M5N67N67", "M4N67N67"]),
    ("NOO", 72, 92, ["N7O45O45", "N6O45O45"]),
]
# Li has no 2p level in the table: its KLL line is KL1L1.
AUGER_FALLBACK = {"KL23L23": "KL1L1"}


def read_xraydb_levels():
    db = xraydb.get_xraydb()
    table = db.tables["xray_levels"]
    levels = {}
    for row in db.session.execute(table.select()):
        levels.setdefault(row.element, {})[row.iupac_symbol] = row.absorption_edge
    return levels


XRAYDB_LEVELS = read_xraydb_levels()


def shell_of(iupac):
    return getattr(xraylib, iupac + "_SHELL")


def electrons(z, iupac):
    try:
        return xraylib.ElectronConfig(z, shell_of(iupac))
    except ValueError:
        return 0.0


def xraylib_edge(z, iupac):
    try:
        return xraylib.EdgeEnergy(z, shell_of(iupac)) * 1000.0
    except ValueError:
        return 0.0


def level_energy(z, iupac):
    """The Fermi-referenced binding energy in eV, or None: xraydb's, else
    xraylib's for an occupied level."""
    energy = XRAYDB_LEVELS.get(xraydb.atomic_symbol(z), {}).get(iupac)
    if energy is not None:
        return energy
    edge = xraylib_edge(z, iupac)
    if edge > 0 and electrons(z, iupac) > 0:
        return edge
    return None


def xraylib_cross_section(z, iupac, photon):
    """Per-atom barns; None where xraylib has no value. Its splines refuse a
    band of about 1e-5 around some doubled knots: step past it."""
    for nudge in (1.0, 1.0001, 0.9999):
        try:
            per_electron = xraylib.CSb_Photo_Partial(z, shell_of(iupac), photon * nudge / 1000.0)
            return per_electron * electrons(z, iupac)
        except ValueError:
            pass
    return None


def grid_energy(step):
    return LOWEST_PHOTON_EV * 10.0 ** (step / GRID_STEPS_PER_DECADE)


def carried_cross_section(z, iupac, photon):
    """What the table carries: xraylib's value, held flat below xraylib's own
    edge where the level table puts the line lower."""
    edge = xraylib_edge(z, iupac)
    return xraylib_cross_section(z, iupac, max(photon, edge * (1.0 + 1e-6)))


def has_cross_sections(z, iupac):
    edge = max(xraylib_edge(z, iupac), LOWEST_PHOTON_EV)
    return xraylib_edge(z, iupac) > 0 and xraylib_cross_section(z, iupac, edge * 1.01) is not None


def first_step(binding):
    """The first grid point at or above the edge."""
    step = max(0, math.ceil(GRID_STEPS_PER_DECADE * math.log10(binding / LOWEST_PHOTON_EV)))
    while step > 0 and grid_energy(step - 1) >= binding:
        step -= 1
    while grid_energy(step) < binding:
        step += 1
    return step


def segment_fits(log_nodes, log_middles, first, last, start):
    """Whether the straight line between knots first and last stays within
    the tolerance at every grid point and half-way point between them."""
    a, b = log_nodes[first - start], log_nodes[last - start]
    t = (numpy.arange(first, last) - first) / (last - first)
    nodes = log_nodes[first - start:last - start]
    middles = log_middles[first - start:last - start]
    half = 0.5 / (last - first)
    return (numpy.all(numpy.abs(a + (b - a) * t - nodes) <= KNOT_TOLERANCE) and
            numpy.all(numpy.abs(a + (b - a) * (t + half) - middles) <= KNOT_TOLERANCE))


def farthest_knot(log_nodes, log_middles, first, start):
    """The farthest next knot after first that keeps the segment within the
    tolerance: doubling, then bisection; one grid step always does."""
    end = start + len(log_nodes) - 1
    good, reach = first + 1, 1
    while good < end:
        probe = min(first + 2 * reach, end)
        if not segment_fits(log_nodes, log_middles, first, probe, start):
            break
        good, reach = probe, probe - first
    bad = min(first + 2 * reach, end + 1)
    while bad - good > 1:
        middle = (good + bad) // 2
        if segment_fits(log_nodes, log_middles, first, middle, start):
            good = middle
        else:
            bad = middle
    return good


def select_knots(z, iupac, binding):
    """The line's knots: (grid step, per-atom barns) from its edge to 10 keV."""
    start = first_step(binding)
    values = [carried_cross_section(z, iupac, grid_energy(s)) for s in range(start, GRID_STEPS + 1)]
    middles = [carried_cross_section(z, iupac, grid_energy(s + 0.5))
               for s in range(start, GRID_STEPS)]
    log_nodes = numpy.log(numpy.array(values))
    log_middles = numpy.log(numpy.array(middles + [values[-1]]))
    knots = [start]
    while knots[-1] < GRID_STEPS:
        knots.append(farthest_knot(log_nodes, log_middles, knots[-1], start))
    return [(step, float_value(values[step - start])) for step in knots]


def float_value(value):
    """The value as the C++ table's float holds it."""
    return float("%.6g" % value)


def photo_lines(z):
    lines = []
    for order, (iupac, name, n, l, two_j) in enumerate(LEVELS):
        binding = level_energy(z, iupac)
        count = electrons(z, iupac)
        if binding is None or not LOWEST_LINE_EV <= binding <= HIGHEST_LINE_EV or count <= 0:
            continue
        # Eu 4f: xraylib carries no cross-sections, so the table carries no line.
        if not has_cross_sections(z, iupac):
            continue
        lines.append({"iupac": iupac, "name": name, "n": n, "l": l, "twoJ": two_j,
                      "binding": binding, "electrons": count, "order": order,
                      "knots": select_knots(z, iupac, binding)})
    lines.sort(key=lambda line: (-line["binding"], line["order"]))
    return lines


def group_energy(z, shell, subshells):
    """A level group such as L23: its levels' mean binding energy weighted by
    their 2j + 1, over the levels the table has; None when it has none."""
    weighted = 0.0
    weights = 0
    for digit in subshells:
        energy = level_energy(z, shell + digit)
        if energy is not None:
            weighted += energy * (TWO_J[shell + digit] + 1)
            weights += TWO_J[shell + digit] + 1
    return weighted / weights if weights else None


def auger_levels(name):
    """"KL23L23" -> [("K", ""), ("L", "23"), ("L", "23")]."""
    return re.findall(r"([KLMNO])([0-9]*)", name)


def auger_energy(z, name):
    """Kinetic energy referred to the Fermi level by the Z+1 approximation:
    E(WXY) = E_W(Z) - [E_X(Z) + E_X(Z+1)]/2 - [E_Y(Z) + E_Y(Z+1)]/2.
    None when a level is missing."""
    (w_shell, w_sub), x, y = auger_levels(name)
    initial = level_energy(z, w_shell + w_sub)
    final = [group_energy(zz, shell, sub) for shell, sub in (x, y) for zz in (z, z + 1)]
    if initial is None or None in final:
        return None, None
    return initial - 0.5 * sum(final), initial


def auger_lines(z):
    lines = []
    for family, first_z, last_z, names in AUGER_SERIES:
        if not first_z <= z <= last_z:
            continue
        for name in names:
            energy, initial = auger_energy(z, name)
            if energy is None and name in AUGER_FALLBACK:
                name = AUGER_FALLBACK[name]
                energy, initial = auger_energy(z, name)
            if energy is None or energy < LOWEST_AUGER_EV or energy >= initial:
                continue
            lines.append({"name": name, "family": family, "kinetic": energy,
                          "initial": initial})
    lines.sort(key=lambda line: -line["kinetic"])
    return lines


def interpolate(knots, photon):
    """The C++ reader's log-log interpolation, for the measurement."""
    u = GRID_STEPS_PER_DECADE * math.log10(photon / LOWEST_PHOTON_EV)
    steps = [step for step, _ in knots]
    at = bisect.bisect_right(steps, u)
    if at == 0:
        return knots[0][1]
    if at == len(knots):
        return knots[-1][1]
    (s0, v0), (s1, v1) = knots[at - 1], knots[at]
    t = (u - s0) / (s1 - s0)
    return math.exp(math.log(v0) + (math.log(v1) - math.log(v0)) * t)


def measure_accuracy(elements):
    """The largest relative difference from xraylib at random energies from
    1.05 times the edge (and above xraylib's own edge) to 10 keV."""
    chance = random.Random(1970)
    worst = (0.0, "")
    for z, lines in elements:
        for line in lines:
            lowest = max(ACCURACY_EDGE_FACTOR * line["binding"], LOWEST_PHOTON_EV,
                         xraylib_edge(z, line["iupac"]) * 1.0001)
            if lowest >= HIGHEST_PHOTON_EV:
                continue
            for _ in range(ACCURACY_SAMPLES_PER_LINE):
                photon = lowest * (HIGHEST_PHOTON_EV / lowest) ** chance.random()
                reference = xraylib_cross_section(z, line["iupac"], photon)
                if reference is None:
                    continue
                error = abs(interpolate(line["knots"], photon) / reference - 1.0)
                if error > worst[0]:
                    worst = (error, "%s %s at %.1f eV" % (
                        xraydb.atomic_symbol(z), line["name"], photon))
    return worst


def c_float(value):
    text = "%.6g" % value
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def write_table(out, elements, worst):
    symbols = [xraydb.atomic_symbol(z) for z, _ in elements]
    knot_count = sum(len(line["knots"]) for _, lines in elements for line in lines)
    out.write("// Generated by data/make_line_table.py; do not edit. From Debian's\n"
              "// python3-xraydb %s (public domain: xray_levels, Elam, Ravel and Sieber\n"
              "// after Williams' X-ray Data Booklet) and python3-xraylib %s\n"
              "// (BSD-3-Clause: CSb_Photo_Partial x ElectronConfig, Kissel's partial\n"
              "// cross-sections). Auger energies by the Z+1 approximation (Chung and\n"
              "// Jenkins, Surf. Sci. 22 (1970) 479). Log-log interpolation between the\n"
              "// knots is within %.2f %% of xraylib from 1.05 x edge to 10 keV (the\n"
              "// largest difference at %d random energies a line: %s).\n"
              % (xraydb.__version__, xraylib.__version__, 100.0 * worst[0],
                 ACCURACY_SAMPLES_PER_LINE, worst[1]))
    out.write("#define LINE_TABLE_GRID_STEPS_PER_DECADE %d\n" % GRID_STEPS_PER_DECADE)
    out.write("#define LINE_TABLE_LOWEST_Z %d\n#define LINE_TABLE_HIGHEST_Z %d\n\n"
              % (LOWEST_Z, HIGHEST_Z))
    out.write("static const char LINE_TABLE_SYMBOLS[][3] = {\n")
    for at in range(0, len(symbols), 15):
        out.write("    " + " ".join('"%s",' % s for s in symbols[at:at + 15]) + "\n")
    out.write("};\n\n")
    write_photo_lines(out, elements)
    write_knots(out, elements, knot_count)
    write_auger_lines(out, elements)


def write_photo_lines(out, elements):
    out.write("// name, n, l, 2j, binding energy (eV), electrons, first knot, knots\n")
    out.write("static const PhotoLine LINE_TABLE_PHOTO_LINES[] = {\n")
    starts, knot = [0], 0
    for z, lines in elements:
        out.write("    // %s\n" % xraydb.atomic_symbol(z))
        for line in lines:
            out.write('    {"%s", %d, %d, %d, %s, %s, %d, %d},\n' % (
                line["name"], line["n"], line["l"], line["twoJ"], c_float(line["binding"]),
                c_float(line["electrons"]), knot, len(line["knots"])))
            knot += len(line["knots"])
        starts.append(starts[-1] + len(lines))
    out.write("};\n\n// Each element's first line, and the end of the last one's.\n")
    write_starts(out, "LINE_TABLE_PHOTO_STARTS", starts)


def write_starts(out, name, starts):
    out.write("static const unsigned short %s[] = {\n" % name)
    for at in range(0, len(starts), 15):
        out.write("    " + " ".join("%d," % s for s in starts[at:at + 15]) + "\n")
    out.write("};\n\n")


def write_knots(out, elements, knot_count):
    out.write("// The knots of every photoelectron line, in the lines' order: the grid step\n"
              "// (photon energy 100 eV x 10^(step / LINE_TABLE_GRID_STEPS_PER_DECADE)) and\n"
              "// the per-atom cross-section there, in barns.\n")
    out.write("static const unsigned short LINE_TABLE_KNOT_STEPS[%d] = {\n" % knot_count)
    for _, lines in elements:
        for line in lines:
            write_rows(out, ["%d," % step for step, _ in line["knots"]], 16)
    out.write("};\n\n")
    out.write("static const float LINE_TABLE_KNOT_BARNS[%d] = {\n" % knot_count)
    for _, lines in elements:
        for line in lines:
            write_rows(out, [c_float(value) + "," for _, value in line["knots"]], 8)
    out.write("};\n\n")


def write_rows(out, items, per_row):
    for at in range(0, len(items), per_row):
        out.write("    " + " ".join(items[at:at + per_row]) + "\n")


def write_auger_lines(out, elements):
    out.write("// name, family, kinetic energy (eV, Fermi level), initial level's binding (eV)\n")
    out.write("static const AugerLine LINE_TABLE_AUGER_LINES[] = {\n")
    starts = [0]
    for z, _ in elements:
        lines = auger_lines(z)
        for line in lines:
            out.write('    {"%s", "%s", %s, %s}, // %s\n' % (
                line["name"], line["family"], c_float(round(line["kinetic"], 2)),
                c_float(line["initial"]), xraydb.atomic_symbol(z)))
        starts.append(starts[-1] + len(lines))
    out.write("};\n\n")
    write_starts(out, "LINE_TABLE_AUGER_STARTS", starts)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "line_table.inc")
    elements = [(z, photo_lines(z)) for z in range(LOWEST_Z, HIGHEST_Z + 1)]
    worst = measure_accuracy(elements)
    print("largest difference from xraylib: %.3f %% (%s)" % (100.0 * worst[0], worst[1]))
    with open(target, "w", newline="\n") as out:
        write_table(out, elements, worst)


if __name__ == "__main__":
    main()
