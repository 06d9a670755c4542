#!/usr/bin/python3
"""Writes data/line_table.inc: the photoelectron and Auger lines of Li to U,
with what a survey's element templates need: each photoelectron line's
cross-sections and lifetime width, each Auger line's energy and the
photoelectron lines whose vacancies feed it, and each element's density and
plasmon energies.

Sources:
- Binding energies: the xray_levels table of Debian's python3-xraydb (public
  domain), Elam, Ravel and Sieber's compilation after Williams' table in the
  X-ray Data Booklet, read as data/make_elements_csv.py reads it; where it has
  no value, xraylib's EdgeEnergy. xray_levels gives N, O, F, Ne, Cl, Ar, Kr,
  Xe and Rn as gases, referenced to the vacuum level, 5 to 13 eV above a
  solid's values: each element of data/solid_state_levels.csv (the same file
  the demonstration data reads; each row cites its paper) takes the
  published solid-state level it names and moves its other core levels by
  the same amount, keeping their spacing; the other gases keep xray_levels'
  values. Such an element carries no line of its valence shell (the
  outermost shell it has: N, O, F 2s and 2p, Cl and Ar 3s and 3p, ...): in
  a solid that shell forms bands whose place depends on the compound, and
  moved with the core levels it lands several eV off (O 2s at 28.7 eV, where
  oxides show it near 21 to 24 eV). The core levels of these elements lie
  above 40 eV and their valence levels below (once moved; Ne 2s, 48.5 eV as
  a gas, is the one exception), so the rule is the shell, not an energy cut.
  The Z+1 Auger estimate below still takes the valence levels at their moved
  energies, which are referred to the Fermi level like the rest.
- Photoionisation cross-sections: Debian's python3-xraylib (BSD-3-Clause;
  Schoonjans et al., Spectrochim. Acta B 66 (2011) 776), CSb_Photo_Partial
  (Kissel's partial cross-sections, per electron) times ElectronConfig.
- Lifetime widths (FWHM) of the core holes: xraydb's core_width, Krause and
  Oliver, J. Phys. Chem. Ref. Data 8 (1979) 329, and Keski-Rahkonen and
  Krause, At. Data Nucl. Data Tables 14 (1974) 139. Where it gives none, or
  zero, the line takes the same level's width in the nearest element that
  has one.
- Auger kinetic energies: the Z+1 approximation of Chung and Jenkins,
  Surf. Sci. 22 (1970) 479 (also in Briggs and Seah, Practical Surface
  Analysis), on the same binding energies (the solid-state ones included).
- Auger intensities: xraylib's fluorescence and Auger yields (FluorYield,
  AugerYield), Coster-Kronig transfer probabilities (CosKronTransProb) and
  Auger rates (AugerRate, the EADL rates of Perkins et al., UCRL-50400
  Vol. 30 (1991)). A line WXY (vacancy W filled, holes left in groups X and
  Y) at photon energy hv gives sum over its feeding levels i of
  factor_i x sigma_i(hv), factor_i = T(i->W) x a_W x s_W(XY): T the
  probability that a vacancy in i becomes one in W through Coster-Kronig
  transitions (1 for W itself; chains such as L1->L2->L3 included), a_W the
  Auger yield of W (xraylib's, which leaves out the Coster-Kronig share; where
  xraylib has none, 1 less its fluorescence yield and Coster-Kronig
  probabilities, those it has), s_W(XY) the share of W's Auger decays that
  leave holes in X and Y: the sum of the rates of every component the named
  line groups (KL23L23 = K-L2L2 + K-L2L3 + K-L3L2 + K-L3L3) over the sum of
  all of W's rates. xraylib has rates for K vacancies from C and L vacancies
  from Mg only; elsewhere (Li to B, and every M and N vacancy) the share is
  estimated: the number of electron pairs the two groups offer (n_X n_Y, or
  n_X^2 / 2 for both holes in one group) times a factor per pair of orbital
  types (s-s, s-p, ..., d-d) that is the mean ratio of xraylib's L3 shares to
  those pair counts over Zn to U (an f hole taking the factor of a d hole),
  normalised over the family's own pairs. A line is kept when its share
  reaches AUGER_LOWEST_SHARE. A line carries up to three feeding levels: W
  and the two others of its shell that pass it the most vacancies.
- Density and atomic mass: xraydb's atomic_density and atomic_mass. Bulk
  plasmon: the free-electron energy 28.82 x sqrt(Nv x density / A) eV; Nv,
  the electrons outside the last closed shell (valence_electrons below);
  surface plasmon: bulk / sqrt(2). The gases get none.

The cross-sections are carried on a fixed logarithmic grid of photon
energies, 100 eV to 10 keV in GRID_STEPS_PER_DECADE steps a decade. A line
keeps only the grid points (knots) above its edge that log-log interpolation
needs to stay within KNOT_TOLERANCE of xraylib: near an edge, where
d-subshell cross-sections rise thirtyfold within a few per cent of energy, the
knots are close; far above it, where the curve is nearly a power law, a few
suffice. Where the level table puts an edge below xraylib's, the
cross-section is held at xraylib's value at its own edge down to the table's.
The script then measures the interpolation against xraylib at random
energies and writes the figure into the table's heading, with the plasmon
energies against measured ones, the pair factors and what the feeding
levels left out would have added.

Run with Debian's own interpreter (/usr/bin/python3), which sees both
packages: /usr/bin/python3 data/make_line_table.py [output]
"""
import bisect
import itertools
import math
import os
import random
import re
import sys

import numpy
import xraydb
import xraylib

import solid_state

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

# The Auger families: name, the initial vacancies, the shell of the two final
# holes. M1-M3 and N1-N3 vacancies are left out: they decay mostly by
# (super-)Coster-Kronig transitions within their shell, into broad, weak lines.
AUGER_FAMILIES = [
    ("KLL", ["K"], "L"),
    ("LMM", ["L1", "L2", "L3"], "M"),
    ("MNN", ["M4", "M5"], "N"),
    ("NOO", ["N4", "N5", "N6", "N7"], "O"),
]
# The final holes' groups of a shell: a group's name, its levels, its l.
FINAL_GROUPS = {
    "L": [("1", ["L1"], 0), ("23", ["L2", "L3"], 1)],
    "M": [("1", ["M1"], 0), ("23", ["M2", "M3"], 1), ("45", ["M4", "M5"], 2)],
    "N": [("1", ["N1"], 0), ("23", ["N2", "N3"], 1), ("45", ["N4", "N5"], 2),
          ("67", ["N6", "N7"], 3)],
    "O": [("1", ["O1"], 0), ("23", ["O2", "O3"], 1), ("45", ["O4", "O5"], 2)],
}
SHELL_LEVELS = {
    "K": ["K"], "L": ["L1", "L2", "L3"], "M": ["M1", "M2", "M3", "M4", "M5"],
    "N": ["N1", "N2", "N3", "N4", "N5", "N6", "N7"],
}
# A line whose share of its initial vacancy's Auger decays is below this is
# left out.
AUGER_LOWEST_SHARE = 0.02
AUGER_FEEDS = 3
# The elements whose L3 rates give the estimate's pair factors: Zn to U,
# whose M shell is full.
PAIR_FACTOR_FIRST_Z = 30
# Where the feeding levels left out are measured: Mg and Al K-alpha, Ag
# L-alpha, Cr and Ga K-alpha.
FEED_CHECK_PHOTONS = [1253.6, 1486.6, 2984.3, 5414.7, 9251.7]

# Elements that are gases at room temperature get no plasmon.
GASES = {"N", "O", "F", "Ne", "Cl", "Ar", "Kr", "Xe", "Rn"}
# Measured bulk plasmon energies, for the heading: (symbol, eV, source).
# Cu's loss is no free-electron plasmon (its d electrons take part): it shows
# where the free-electron rule stops.
PLASMON_LOSSES_1955 = ("energy losses of 25-115 keV electrons in foils, Phys. Rev. 100 (1955) "
                       "1078, doi:10.1103/PhysRev.100.1078")
MEASURED_PLASMONS = [
    ("Mg", 10.7, PLASMON_LOSSES_1955),
    ("Al", 14.9, PLASMON_LOSSES_1955),
    ("Cu", 22.6, PLASMON_LOSSES_1955),
    ("Na", 5.4, "plasma frequency from the optical constants, 5.4 +- 0.2 eV, 'Observation of "
                "Surface Plasmons and Measurement of the Optical Constants for Sodium and "
                "Potassium', Phys. Rev. B (1971)"),
]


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


def tabulated_level(symbol, iupac):
    return XRAYDB_LEVELS.get(symbol, {}).get(iupac)


SOLID_STATE_LEVELS = solid_state.read_solid_state_levels()
SOLID_STATE_OFFSETS = solid_state.level_offsets(SOLID_STATE_LEVELS, tabulated_level)


def level_energy(z, iupac):
    """The Fermi-referenced binding energy in eV, or None: xraydb's, else
    xraylib's for an occupied level, moved to the solid state for the
    elements of data/solid_state_levels.csv."""
    symbol = xraydb.atomic_symbol(z)
    energy = tabulated_level(symbol, iupac)
    if energy is None:
        edge = xraylib_edge(z, iupac)
        if edge <= 0 or electrons(z, iupac) <= 0:
            return None
        energy = edge
    return energy + SOLID_STATE_OFFSETS.get(symbol, 0.0)


def read_core_widths():
    """symbol -> {iupac: FWHM in eV} for the widths xraydb gives above zero."""
    widths = {}
    for z in range(LOWEST_Z, HIGHEST_Z + 2):
        symbol = xraydb.atomic_symbol(z)
        found = xraydb.core_width(symbol) or []
        widths[symbol] = {edge: width for edge, width in found if width and width > 0}
    return widths


CORE_WIDTHS = read_core_widths()


def core_width(z, iupac):
    """The level's lifetime width (FWHM, eV) and whether xraydb gives it for
    this element: else the same level's width in the nearest element that has
    one (the lower on a tie)."""
    for distance in range(0, HIGHEST_Z):
        for other in (z - distance, z + distance):
            if other < LOWEST_Z or other > HIGHEST_Z + 1:
                continue
            width = CORE_WIDTHS[xraydb.atomic_symbol(other)].get(iupac)
            if width is not None:
                return width, distance == 0
    raise ValueError("no element has a width for %s" % iupac)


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


def carried_line(z, iupac):
    """Whether the table carries the level as a photoelectron line: not the
    valence shell of an element moved to its solid-state level (see the
    heading and data/solid_state.py)."""
    symbol = xraydb.atomic_symbol(z)
    return solid_state.carried_level(symbol, iupac, XRAYDB_LEVELS.get(symbol, {}),
                                     SOLID_STATE_LEVELS)


def photo_lines(z):
    lines = []
    for order, (iupac, name, n, l, two_j) in enumerate(LEVELS):
        if not carried_line(z, iupac):
            continue
        binding = level_energy(z, iupac)
        count = electrons(z, iupac)
        if binding is None or not LOWEST_LINE_EV <= binding <= HIGHEST_LINE_EV or count <= 0:
            continue
        # Eu 4f: xraylib carries no cross-sections, so the table carries no line.
        if not has_cross_sections(z, iupac):
            continue
        width, tabulated = core_width(z, iupac)
        lines.append({"iupac": iupac, "name": name, "n": n, "l": l, "twoJ": two_j,
                      "binding": binding, "electrons": count, "order": order,
                      "width": width, "widthTabulated": tabulated,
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


def auger_energy(z, initial, shell, first, second):
    """Kinetic energy referred to the Fermi level by the Z+1 approximation:
    E(WXY) = E_W(Z) - [E_X(Z) + E_X(Z+1)]/2 - [E_Y(Z) + E_Y(Z+1)]/2.
    None when a level is missing."""
    final = [group_energy(zz, shell, group) for group in (first, second) for zz in (z, z + 1)]
    if None in final:
        return None
    return level_energy(z, initial) - 0.5 * sum(final)


def read_auger_constants():
    """Initial level -> [(X, Y, xraylib constant)] of xraylib's transitions."""
    constants = {}
    for name in dir(xraylib):
        match = re.fullmatch(r"([KLMNOPQ][0-9]?)_([KLMNOPQ][0-9])([KLMNOPQ][0-9])_AUGER", name)
        if match:
            initial, first, second = match.groups()
            constants.setdefault(initial, []).append((first, second, getattr(xraylib, name)))
    return constants


AUGER_CONSTANTS = read_auger_constants()


def xraylib_rates(z, initial):
    """{(X, Y): rate} of the initial vacancy's Auger transitions, {} where
    xraylib has none."""
    rates = {}
    for first, second, constant in AUGER_CONSTANTS.get(initial, []):
        try:
            rate = xraylib.AugerRate(z, constant)
        except ValueError:
            continue
        if rate > 0:
            rates[(first, second)] = rates.get((first, second), 0.0) + rate
    return rates


def group_pairs(shell):
    """The unordered pairs of a shell's final-hole groups, inner group first."""
    return list(itertools.combinations_with_replacement(FINAL_GROUPS[shell], 2))


def rate_shares(rates, shell, normalise_within_shell=False):
    """{(group, group): share} of each pair of groups from xraylib's rates:
    the rates of every component the pair groups over all of the vacancy's
    rates, or over those of the shell's own pairs."""
    shares = {}
    for first, second in group_pairs(shell):
        shares[(first[0], second[0])] = sum(
            rate for (x, y), rate in rates.items()
            if (x in first[1] and y in second[1]) or (x in second[1] and y in first[1]))
    total = sum(shares.values()) if normalise_within_shell else sum(rates.values())
    return {pair: share / total for pair, share in shares.items()} if total > 0 else {}


def pair_count(z, first, second):
    """The electron pairs two groups offer: n_X n_Y, or n_X^2 / 2 for one
    group (so that a valence band of one electron an atom still gives its
    line, as Li's KVV)."""
    n_first = sum(electrons(z, level) for level in first[1])
    if first is second:
        return n_first * n_first / 2.0
    return n_first * sum(electrons(z, level) for level in second[1])


def pair_type(first, second):
    """The orbital types of a pair, an f hole counted as a d hole."""
    return tuple(sorted((min(first[2], 2), min(second[2], 2))))


def counted_shares(z, shell, factors):
    """{(group, group): share} by the estimate: pair counts times the pair
    type's factor, normalised over the shell's pairs."""
    weights = {}
    for first, second in group_pairs(shell):
        weights[(first[0], second[0])] = (pair_count(z, first, second) *
                                          factors.get(pair_type(first, second), 1.0))
    total = sum(weights.values())
    return {pair: weight / total for pair, weight in weights.items()} if total > 0 else {}


def derive_pair_factors():
    """Per pair of orbital types: the mean over Zn to U of xraylib's L3 share
    (within the LMM pairs) over the pair-count share."""
    ratios = {}
    for z in range(PAIR_FACTOR_FIRST_Z, HIGHEST_Z + 1):
        rates = rate_shares(xraylib_rates(z, "L3"), "M", normalise_within_shell=True)
        counted = counted_shares(z, "M", {})
        for first, second in group_pairs("M"):
            pair = (first[0], second[0])
            if rates and counted.get(pair, 0) > 0:
                ratios.setdefault(pair_type(first, second), []).append(rates[pair] / counted[pair])
    return {kind: sum(values) / len(values) for kind, values in ratios.items()}


PAIR_FACTORS = derive_pair_factors()


def pair_shares(z, initial, shell):
    """The shares of the initial vacancy's Auger decays by pair of groups of
    the shell, and whether they are xraylib's rates (else the estimate)."""
    rates = xraylib_rates(z, initial)
    if rates:
        return rate_shares(rates, shell), True
    return counted_shares(z, shell, PAIR_FACTORS), False


CK_CONSTANTS = {(name[1] + name[2], name[1] + name[3]): getattr(xraylib, name + "_TRANS")
                for name in ["FL12", "FL13", "FL23", "FM12", "FM13", "FM14", "FM15",
                             "FM23", "FM24", "FM25", "FM34", "FM35", "FM45"]}


def coster_kronig(z, source, target):
    """xraylib's Coster-Kronig probability from one level to another of the
    same shell; 0 where it has none."""
    constant = CK_CONSTANTS.get((source, target))
    if constant is None:
        return 0.0
    try:
        return xraylib.CosKronTransProb(z, constant)
    except ValueError:
        return 0.0


def transfer(z, source, target):
    """The probability that a vacancy in source becomes one in target (a
    later level of the same shell) through Coster-Kronig transitions, one
    step or a chain: T(i->W) = f_iW + sum over j between of f_ij T(j->W)."""
    levels = SHELL_LEVELS[source[0]]
    between = levels[levels.index(source) + 1:levels.index(target)]
    return coster_kronig(z, source, target) + sum(
        coster_kronig(z, source, level) * transfer(z, level, target) for level in between)


def auger_yield(z, initial):
    """The share of the level's vacancies that Auger transitions fill, the
    Coster-Kronig share left out: xraylib's, else 1 less the fluorescence
    yield and Coster-Kronig probabilities xraylib has."""
    try:
        found = xraylib.AugerYield(z, shell_of(initial))
        if found > 0:
            return found
    except ValueError:
        pass
    try:
        fluorescence = xraylib.FluorYield(z, shell_of(initial))
    except ValueError:
        fluorescence = 0.0
    levels = SHELL_LEVELS.get(initial[0], [initial])
    later = levels[levels.index(initial) + 1:]
    return max(0.0, 1.0 - fluorescence - sum(coster_kronig(z, initial, level) for level in later))


def feeding_levels(z, initial, photo_index):
    """[(level, T)] of the initial level and of every earlier level of its
    shell that passes it vacancies, the table's lines only, most vacancies
    first (T times the level's electrons) after the initial level."""
    levels = SHELL_LEVELS.get(initial[0], [initial])
    earlier = [(level, transfer(z, level, initial))
               for level in levels[:levels.index(initial)] if level in photo_index]
    earlier = [(level, t) for level, t in earlier if t > 0]
    earlier.sort(key=lambda item: -item[1] * electrons(z, item[0]))
    return [(initial, 1.0)] + earlier


def initial_allowed(z, family, initial):
    """NOO: a 4d vacancy only where the 4f shell is empty (else it decays
    into 4f), a 4f vacancy only where the 4f shell is full (a core level)."""
    if family != "NOO":
        return True
    f_electrons = electrons(z, "N6") + electrons(z, "N7")
    return f_electrons == 0 if initial in ("N4", "N5") else f_electrons >= 14


def auger_lines(z, photo):
    """The element's principal Auger lines, by falling kinetic energy."""
    photo_index = {line["iupac"]: at for at, line in enumerate(photo)}
    lines = []
    for family, initials, shell in AUGER_FAMILIES:
        for initial in initials:
            if initial not in photo_index or not initial_allowed(z, family, initial):
                continue
            binding = photo[photo_index[initial]]["binding"]
            shares, from_rates = pair_shares(z, initial, shell)
            yield_ = auger_yield(z, initial)
            feeds = feeding_levels(z, initial, photo_index)
            for (first, second), share in sorted(shares.items()):
                if share < AUGER_LOWEST_SHARE:
                    continue
                energy = auger_energy(z, initial, shell, first, second)
                if energy is None or energy < LOWEST_AUGER_EV or energy >= binding:
                    continue
                lines.append({
                    "name": initial + shell + first + shell + second, "family": family,
                    "kinetic": energy, "initial": binding, "fromRates": from_rates,
                    "feeds": [(photo_index[level], t * yield_ * share)
                              for level, t in feeds[:AUGER_FEEDS]],
                    "allFeeds": [(level, t * yield_ * share) for level, t in feeds]})
    lines.sort(key=lambda line: (-line["kinetic"], line["name"]))
    return lines


def feeds_left_out(z, lines):
    """The largest share of an Auger line's intensity that its feeding levels
    beyond the carried three would add, at the photon energies checked."""
    worst = (0.0, "")
    for line in lines:
        for photon in FEED_CHECK_PHOTONS:
            parts = [factor * (carried_cross_section(z, level, photon)
                               if level_energy(z, level) < photon else 0.0)
                     for level, factor in line["allFeeds"]]
            if sum(parts) > 0 and sum(parts[AUGER_FEEDS:]) / sum(parts) > worst[0]:
                worst = (sum(parts[AUGER_FEEDS:]) / sum(parts), "%s %s at %.1f eV" % (
                    xraydb.atomic_symbol(z), line["name"], photon))
    return worst


def valence_electrons(z):
    """Nv for the free-electron plasmon: the electrons outside the last
    closed noble-gas shell, less a full 3d, 4d or 5d shell (Cu, Ag, Au count
    1; Zn, Cd, Hg 2; Ga to Kr 3 to 8) and less the 4f electrons, which stay
    on their atoms (the lanthanides count 3, divalent Eu and Yb 2; Hf to Rn
    as their groups). An open d shell counts: a transition metal's Nv is its
    group number. The actinides' 5f electrons count with 6d and 7s (Th 4, U 6),
    as they take part in the bonding of the light actinide metals."""
    if 57 <= z <= 71:
        return 2 if z in (63, 70) else 3
    core = max(shell for shell in (2, 10, 18, 36, 54, 86) if shell < z)
    outside = z - core - (14 if z > 71 and core == 54 else 0)
    if core in (18, 36, 54) and outside > 10:
        outside -= 10
    return outside


def element_properties(z):
    symbol = xraydb.atomic_symbol(z)
    density = xraydb.atomic_density(symbol)
    mass = xraydb.atomic_mass(symbol)
    valence = valence_electrons(z)
    bulk = 0.0 if symbol in GASES else 28.82 * math.sqrt(valence * density / mass)
    return {"density": density, "mass": mass, "valence": valence, "bulk": bulk,
            "surface": bulk / math.sqrt(2.0)}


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


def c_float(value, digits=6):
    text = "%.*g" % (digits, value)
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def comment_block(out, text):
    """Writes text as // comment lines of at most 79 characters."""
    for paragraph in text.split("\n"):
        words, line = paragraph.split(), "//"
        for word in words:
            if len(line) + 1 + len(word) > 79:
                out.write(line + "\n")
                line = "//"
            line += " " + word
        out.write(line + "\n")


def plasmon_comparison(elements):
    parts = []
    for symbol, measured, _source in MEASURED_PLASMONS:
        bulk = elements[atomic_index(symbol)]["props"]["bulk"]
        parts.append("%s %.2f against %.2f (%+.2f)" % (symbol, bulk, measured, bulk - measured))
    return "; ".join(parts)


def atomic_index(symbol):
    return xraydb.atomic_number(symbol) - LOWEST_Z


def write_heading(out, elements, figures):
    solid = "; ".join("%s %s %.2f eV (%s)" % (symbol, row["level"], row["binding"], row["compound"])
                      for symbol, row in sorted(SOLID_STATE_LEVELS.items(),
                                                key=lambda item: xraydb.atomic_number(item[0])))
    gases = ", ".join(symbol for symbol in sorted(GASES, key=xraydb.atomic_number)
                      if symbol not in SOLID_STATE_LEVELS)
    factors = ", ".join("%s-%s %.2f" % ("spd"[a], "spd"[b], factor)
                        for (a, b), factor in sorted(PAIR_FACTORS.items()))
    estimated = sum(1 for element in elements for line in element["photo"]
                    if not line["widthTabulated"])
    total = sum(len(element["photo"]) for element in elements)
    by_source = {}
    for symbol, value, source in MEASURED_PLASMONS:
        by_source.setdefault(source, []).append("%s %.1f eV" % (symbol, value))
    sources = "; ".join("%s: %s" % (", ".join(values), source)
                        for source, values in by_source.items())
    comment_block(out, (
        "Generated by data/make_line_table.py; do not edit.\n"
        "Binding energies: python3-xraydb %s, xray_levels (public domain: Elam, Ravel and "
        "Sieber after Williams' X-ray Data Booklet); the elements of "
        "data/solid_state_levels.csv, which cites its papers, take its solid-state level and "
        "their other core levels move with it, their valence shell carries no line: %s; %s "
        "keep the gas values.\n"
        "Cross-sections: python3-xraylib %s (BSD-3-Clause: CSb_Photo_Partial x "
        "ElectronConfig, Kissel's partial cross-sections). Log-log interpolation between the "
        "knots is within %.2f %% of xraylib from 1.05 x edge to 10 keV (the largest difference "
        "at %d random energies a line: %s).\n"
        "Lifetime widths (FWHM): xraydb's core_width (public domain: Krause and Oliver, J. "
        "Phys. Chem. Ref. Data 8 (1979) 329; Keski-Rahkonen and Krause, At. Data Nucl. Data "
        "Tables 14 (1974) 139); %d of %d lines, which it gives no width above zero, take the "
        "same level's width of the nearest element that has one.\n"
        "Auger energies: the Z+1 approximation (Chung and Jenkins, Surf. Sci. 22 (1970) 479). "
        "Auger intensities: xraylib's Auger and fluorescence yields, Coster-Kronig "
        "probabilities and Auger rates (EADL, Perkins et al., UCRL-50400 Vol. 30, 1991); "
        "where it has no rates (Li to B, every M and N vacancy) the share of a pair of hole "
        "groups is its electron pairs times the factor of its orbital types, the mean ratio "
        "of xraylib's L3 shares to the pair counts over Zn to U: %s. Lines below %.0f %% of "
        "their vacancy's Auger decays are left out. Feeding levels beyond the three carried "
        "would add at most %.1f %% to a line (%s).\n"
        "Plasmons: free-electron bulk energy 28.82 x sqrt(Nv x density / A) eV (density and "
        "A from xraydb; Nv the electrons outside the last closed shell, less a full d10 and "
        "the 4f), surface = bulk / sqrt(2); against measured bulk plasmons: %s. Measured: %s."
        % (xraydb.__version__, solid, gases, xraylib.__version__, 100.0 * figures["accuracy"][0],
           ACCURACY_SAMPLES_PER_LINE, figures["accuracy"][1], estimated, total, factors,
           100.0 * AUGER_LOWEST_SHARE, 100.0 * figures["feeds"][0], figures["feeds"][1],
           plasmon_comparison(elements), sources)))


def write_table(out, elements, figures):
    symbols = [xraydb.atomic_symbol(element["z"]) for element in elements]
    knot_count = sum(len(line["knots"]) for element in elements for line in element["photo"])
    write_heading(out, elements, figures)
    out.write("#define LINE_TABLE_GRID_STEPS_PER_DECADE %d\n" % GRID_STEPS_PER_DECADE)
    out.write("#define LINE_TABLE_LOWEST_Z %d\n#define LINE_TABLE_HIGHEST_Z %d\n"
              % (LOWEST_Z, HIGHEST_Z))
    out.write("static_assert(LINE_TABLE_AUGER_FEEDS == %d, \"feeding places a line\");\n"
              % AUGER_FEEDS)
    longest = max(len(line["name"]) for element in elements for line in element["auger"])
    out.write("static_assert(LINE_TABLE_AUGER_NAME > %d, \"the longest Auger line name\");\n\n"
              % longest)
    out.write("static const char LINE_TABLE_SYMBOLS[][3] = {\n")
    for at in range(0, len(symbols), 15):
        out.write("    " + " ".join('"%s",' % s for s in symbols[at:at + 15]) + "\n")
    out.write("};\n\n")
    write_photo_lines(out, elements)
    write_knots(out, elements, knot_count)
    write_auger_lines(out, elements)
    write_properties(out, elements)


def write_photo_lines(out, elements):
    out.write("// name, n, l, 2j, binding energy (eV), electrons, width (eV), first knot, knots\n")
    out.write("static const PhotoLine LINE_TABLE_PHOTO_LINES[] = {\n")
    starts, knot = [0], 0
    for element in elements:
        out.write("    // %s\n" % xraydb.atomic_symbol(element["z"]))
        for line in element["photo"]:
            out.write('    {"%s", %d, %d, %d, %s, %s, %s, %d, %d},\n' % (
                line["name"], line["n"], line["l"], line["twoJ"], c_float(line["binding"]),
                c_float(line["electrons"]), c_float(line["width"], 4), knot,
                len(line["knots"])))
            knot += len(line["knots"])
        starts.append(starts[-1] + len(element["photo"]))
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
    for element in elements:
        for line in element["photo"]:
            write_rows(out, ["%d," % step for step, _ in line["knots"]], 16)
    out.write("};\n\n")
    out.write("static const float LINE_TABLE_KNOT_BARNS[%d] = {\n" % knot_count)
    for element in elements:
        for line in element["photo"]:
            write_rows(out, [c_float(value) + "," for _, value in line["knots"]], 8)
    out.write("};\n\n")


def write_rows(out, items, per_row):
    for at in range(0, len(items), per_row):
        out.write("    " + " ".join(items[at:at + per_row]) + "\n")


def write_auger_lines(out, elements):
    out.write("// name, family, kinetic energy (eV, Fermi level), initial level's binding (eV),\n"
              "// feeding levels, their places among the element's photoelectron lines and\n"
              "// their factors (intensity = sum of factor x the line's cross-section);\n"
              "// \"estimated\": the share is the pair-count estimate, not xraylib's rates\n")
    out.write("static const AugerLine LINE_TABLE_AUGER_LINES[] = {\n")
    starts = [0]
    for element in elements:
        symbol = xraydb.atomic_symbol(element["z"])
        for line in element["auger"]:
            # Unused feeding places are left to the initialiser's zeros.
            feeds = line["feeds"]
            out.write('    {"%s", "%s", %s, %s, %d, {%s}, {%s}}, // %s\n' % (
                line["name"], line["family"], c_float(round(line["kinetic"], 2)),
                c_float(line["initial"]), len(line["feeds"]),
                ", ".join("%d" % place for place, _ in feeds),
                ", ".join(c_float(factor, 4) for _, factor in feeds),
                symbol + ("" if line["fromRates"] else ", estimated")))
        starts.append(starts[-1] + len(element["auger"]))
    out.write("};\n\n")
    write_starts(out, "LINE_TABLE_AUGER_STARTS", starts)


def write_properties(out, elements):
    out.write("// density (g/cm3), atomic mass, valence electrons, bulk and surface plasmon (eV)\n")
    out.write("static const ElementProperties LINE_TABLE_PROPERTIES[] = {\n")
    for element in elements:
        props = element["props"]
        out.write("    {%s, %s, %d, %s, %s}, // %s\n" % (
            c_float(props["density"], 5), c_float(props["mass"], 7), props["valence"],
            c_float(round(props["bulk"], 2)), c_float(round(props["surface"], 2)),
            xraydb.atomic_symbol(element["z"])))
    out.write("};\n")


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "line_table.inc")
    elements = []
    for z in range(LOWEST_Z, HIGHEST_Z + 1):
        photo = photo_lines(z)
        elements.append({"z": z, "photo": photo, "auger": auger_lines(z, photo),
                         "props": element_properties(z)})
    figures = {"accuracy": measure_accuracy([(e["z"], e["photo"]) for e in elements]),
               "feeds": max(feeds_left_out(e["z"], e["auger"]) for e in elements)}
    print("largest difference from xraylib: %.3f %% (%s)" % (
        100.0 * figures["accuracy"][0], figures["accuracy"][1]))
    print("feeding levels left out add at most %.2f %% (%s)" % (
        100.0 * figures["feeds"][0], figures["feeds"][1]))
    print("pair factors: %s" % PAIR_FACTORS)
    print("plasmons: %s" % plasmon_comparison(elements))
    print("lines: %d photoelectron, %d Auger" % (
        sum(len(e["photo"]) for e in elements), sum(len(e["auger"]) for e in elements)))
    with open(target, "w", newline="\n") as out:
        write_table(out, elements, figures)


if __name__ == "__main__":
    main()
