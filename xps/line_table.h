// The photoelectron and Auger lines of the elements Li to U, with per-atom
// photoionisation cross-sections from 100 eV to 10 keV, carried in the
// program: data/line_table.inc, written by data/make_line_table.py from
// xraydb's level energies (solid-state values for the gases, from
// data/solid_state_levels.csv) and core-hole widths, xraylib's
// cross-sections (Kissel) and Auger yields and rates, the Auger energies by
// the Z+1 approximation (Chung and Jenkins 1970); and each element's
// density and free-electron plasmon energies.
#pragma once

#include <stddef.h>

#define LINE_TABLE_LOWEST_PHOTON 100.0    // eV
#define LINE_TABLE_HIGHEST_PHOTON 10000.0 // eV

struct PhotoLine {
    const char* name;    // "1s", "2p3/2", "4f7/2"
    unsigned char n;     // principal quantum number
    unsigned char l;     // orbital: 0 s, 1 p, 2 d, 3 f
    unsigned char twoJ;  // 2j: 1 s and p1/2, 3 p3/2 and d3/2, 5 d5/2 and f5/2, 7 f7/2
    float bindingEnergy; // eV
    float electrons;     // in the neutral atom's subshell
    float width;         // the core hole's lifetime width, FWHM, eV
    // Its cross-sections: knots firstKnot to firstKnot + knotCount - 1 of the
    // table's grid points above the edge, from the edge to 10 keV.
    unsigned firstKnot;
    unsigned short knotCount;
};

#define LINE_TABLE_AUGER_FEEDS 3

// Names held in the line itself rather than pointed at: a table of
// pointers costs a relocation each in the program.
#define LINE_TABLE_AUGER_NAME 10
#define LINE_TABLE_AUGER_FAMILY 4

struct AugerLine {
    char name[LINE_TABLE_AUGER_NAME];     // "KL23L23", "L3M45M45", "M5N45N45"
    char family[LINE_TABLE_AUGER_FAMILY]; // "KLL", "LMM", "MNN", "NOO"
    float kineticEnergy;                  // eV, Fermi level
    float initialBinding;                 // eV, the level whose vacancy starts it
    // The photoelectron lines whose vacancies feed it: places in
    // ElementPhotoLines(z), the initial level's first, then the levels of
    // its shell that pass it vacancies by Coster-Kronig transitions. The
    // line's intensity is the sum of factor x the fed line's cross-section.
    unsigned char feedCount;
    unsigned char feedLines[LINE_TABLE_AUGER_FEEDS];
    float feedFactors[LINE_TABLE_AUGER_FEEDS];
};

struct ElementProperties {
    float density;                  // g/cm³, the element in its natural form
    float atomicMass;               // g/mol
    unsigned char valenceElectrons; // the free-electron count of the plasmon
    float bulkPlasmon;              // eV, 0 for the gases
    float surfacePlasmon;           // eV, bulk / √2
};

// The atomic number of a symbol ("Fe" is 26; letter case as printed), 0 when unknown.
// Only Li to U are known.
unsigned AtomicNumber(const char* symbol);
// The symbol of an atomic number from 3 to 92 ("Fe" for 26); null otherwise.
const char* LineTableSymbol(unsigned z);
// The element's photoelectron lines, by falling binding energy; count 0 when z is outside 3..92.
const PhotoLine* ElementPhotoLines(unsigned z, size_t* count);
// The element's principal Auger lines (KLL, LMM, MNN, NOO), by falling kinetic energy; count 0
// when there are none.
const AugerLine* ElementAugerLines(unsigned z, size_t* count);
// The expected intensity of one of ElementAugerLines(z)'s lines at a photon energy in eV, per
// atom, in barns like LineCrossSection: the sum over its feeding lines of factor x cross-section;
// 0 for a line of another element or where no feeding level is ionised.
double AugerIntensity(unsigned z, const AugerLine* line, double photonEnergy);
// The element's density, mass and plasmon energies; null when z is outside 3..92.
const ElementProperties* FindElementProperties(unsigned z);
// Per-atom photoionisation cross-section of one of ElementPhotoLines(z)'s lines, in barns, at a
// photon energy in eV: log-log interpolation on the carried grid; 0 below the line's edge or
// outside 100 eV to 10 keV.
double LineCrossSection(unsigned z, const PhotoLine* line, double photonEnergy);
// The element's line that a data file's line text names: "2p3/2", "2p₃/₂" (UTF-8 subscript
// digits and slash as the demonstration data writes them: ₁ ₂ ₃ ₅ ₇ and "/"), "2p 3/2", "2p"
// (the stronger component), "1s"; null when none.
const PhotoLine* FindPhotoLine(unsigned z, const char* lineText);
