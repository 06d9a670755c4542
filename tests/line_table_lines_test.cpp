// The carried line table without xraylib: line names as data files write
// them, element symbols, the table's own order and ranges, cross-section
// ratios, Auger energies and intensities, solid-state levels, widths and
// plasmons against published values.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "line_table.h"

namespace
{

const char* LineName(const PhotoLine* line)
{
    return line != NULL ? line->name : "(none)";
}

// The XPS name of a subshell from its quantum numbers: "1s", "2p3/2".
std::string NameFromQuantumNumbers(const PhotoLine& line)
{
    std::string name = std::to_string(line.n) + "spdf"[line.l % 4];
    if (line.l > 0)
        name += std::to_string(line.twoJ) + "/2";
    return name;
}

const PhotoLine* NamedLine(const char* symbol, const char* name)
{
    unsigned z = AtomicNumber(symbol);
    const PhotoLine* line = FindPhotoLine(z, name);
    EXPECT_NE(line, nullptr) << symbol << " " << name;
    return line;
}

const AugerLine* NamedAugerLine(const char* symbol, const char* name)
{
    size_t count = 0;
    const AugerLine* lines = ElementAugerLines(AtomicNumber(symbol), &count);
    for (size_t i = 0; i < count; i++)
        if (strcmp(lines[i].name, name) == 0)
            return &lines[i];
    return NULL;
}

// The XPS name of an Auger line's initial level: "L3M45M45" -> "2p3/2".
std::string InitialLevelName(const char* augerName)
{
    static const char* const NAMES[][8] = {
        {"1s"},
        {"2s", "2p1/2", "2p3/2"},
        {"3s", "3p1/2", "3p3/2", "3d3/2", "3d5/2"},
        {"4s", "4p1/2", "4p3/2", "4d3/2", "4d5/2", "4f5/2", "4f7/2"},
    };
    const char* shells = "KLMN";
    const char* shell = strchr(shells, augerName[0]);
    if (shell == NULL || augerName[0] == '\0')
        return "";
    if (augerName[0] == 'K')
        return "1s";
    int sub = augerName[1] - '1';
    if (sub < 0 || sub >= 7)
        return "";
    const char* name = NAMES[shell - shells][sub];
    return name != NULL ? name : "";
}

const double LINE_TABLE_TEST_MG_KALPHA = 1253.6;
const double LINE_TABLE_TEST_AL_KALPHA = 1486.6;

} // namespace

TEST(LineTable, AtomicNumberKnowsTheSymbolsOfLiToU)
{
    std::string longText(10000, 'F');
    struct Case {
        const char* symbol;
        unsigned z;
    } cases[] = {
        {"Li", 3},  {"C", 6},   {"Fe", 26}, {"Co", 27},      {"Ag", 47},
        {"Au", 79}, {"U", 92},  {"CO", 0},  {"fe", 0},       {"FE", 0},
        {"H", 0},   {"He", 0},  {"Np", 0},  {"", 0},         {"Fe ", 0},
        {" Fe", 0}, {"Fee", 0}, {"Xx", 0},  {"\xE2\x82", 0}, {longText.c_str(), 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(AtomicNumber(test.symbol), test.z) << "\"" << test.symbol << "\"";
    EXPECT_EQ(AtomicNumber(NULL), 0u);
}

TEST(LineTable, FindPhotoLineReadsTheLineTextsOfDataFiles)
{
    std::string longText(10000, '2');
    std::string longTail = "2p3/2" + std::string(10000, ' ') + "x";
    struct Case {
        const char* symbol;
        const char* text;
        const char* found; // NULL: none
    } cases[] = {
        {"Fe", "2p3/2", "2p3/2"},
        {"Fe", "2p1/2", "2p1/2"},
        {"Fe", "2p\xE2\x82\x83/\xE2\x82\x82", "2p3/2"}, // 2p₃/₂
        {"Fe", "2p\xE2\x82\x81/\xE2\x82\x82", "2p1/2"}, // 2p₁/₂
        {"Fe", "2p 3/2", "2p3/2"},
        {"Fe", " 2p3/2 ", "2p3/2"},
        {"Fe", "2P3/2", "2p3/2"},
        {"Fe", "2p", "2p3/2"},
        {"Fe", "3s", "3s"},
        {"C", "1s", "1s"},
        {"C", "1s1/2", "1s"},
        {"Ag", "3d\xE2\x82\x85/\xE2\x82\x82", "3d5/2"}, // 3d₅/₂
        {"Ag", "3d", "3d5/2"},
        {"Au", "4f\xE2\x82\x87/\xE2\x82\x82", "4f7/2"}, // 4f₇/₂
        {"Au", "4f", "4f7/2"},
        {"Au", "4f5/2", "4f5/2"},
        {"U", "4f7/2", "4f7/2"},
        // Lines the element lacks, and j that no such orbital has.
        {"Li", "2p", NULL},
        {"C", "3d", NULL},
        {"Fe", "2p5/2", NULL},
        {"Fe", "2s3/2", NULL},
        {"Fe", "3d1/2", NULL},
        {"Fe", "2d", NULL},
        // Junk and odd text.
        {"Fe", "", NULL},
        {"Fe", "   ", NULL},
        {"Fe", "2", NULL},
        {"Fe", "p3/2", NULL},
        {"Fe", "0s", NULL},
        {"Fe", "22p", NULL},
        {"Fe", "2x", NULL},
        {"Fe", "2p3", NULL},
        {"Fe", "2p3/", NULL},
        {"Fe", "2p3/4", NULL},
        {"Fe", "2p3 2", NULL},
        {"Fe", "2p3/2x", NULL},
        {"Fe", "2p3//2", NULL},
        {"Fe", "2p\xE2\x82\x83", NULL},
        {"Fe", "2p\xE2\x82", NULL},
        {"Fe", "2p\xE2", NULL},
        {"Fe", "2p\xE2\x82\x83/\xE2\x82", NULL},
        {"Fe", "2p\xE2\x81\x84", NULL},
        {"Fe", "Fe 2p3/2", NULL},
        {"Fe", longText.c_str(), NULL},
        {"Fe", longTail.c_str(), NULL},
    };
    for (const Case& test : cases) {
        const PhotoLine* line = FindPhotoLine(AtomicNumber(test.symbol), test.text);
        EXPECT_STREQ(LineName(line), test.found != NULL ? test.found : "(none)")
            << test.symbol << " \"" << test.text << "\"";
    }
    // Elements outside the table, and no text.
    EXPECT_EQ(FindPhotoLine(0, "1s"), nullptr);
    EXPECT_EQ(FindPhotoLine(2, "1s"), nullptr);
    EXPECT_EQ(FindPhotoLine(93, "1s"), nullptr);
    EXPECT_EQ(FindPhotoLine(26, NULL), nullptr);
}

// A text that ends inside a subscript, in a buffer of its exact size, so that
// a read past the NUL is a read past the buffer (which the sanitizer builds see).
TEST(LineTable, FindPhotoLineStopsAtTheEndOfATruncatedSubscript)
{
    const char* texts[] = {"2p\xE2", "2p\xE2\x82", "2p3/\xE2", "2p3/\xE2\x82"};
    for (const char* text : texts) {
        std::vector<char> exact(text, text + strlen(text) + 1);
        EXPECT_EQ(FindPhotoLine(26, exact.data()), nullptr) << text;
    }
}

TEST(LineTable, ElementsOutsideLiToUHaveNoLines)
{
    for (unsigned z : {0u, 1u, 2u, 93u, 1000u, 0xFFFFFFFFu}) {
        size_t count = 99;
        EXPECT_EQ(ElementPhotoLines(z, &count), nullptr) << z;
        EXPECT_EQ(count, 0u) << z;
        count = 99;
        EXPECT_EQ(ElementAugerLines(z, &count), nullptr) << z;
        EXPECT_EQ(count, 0u) << z;
    }
    EXPECT_NE(ElementPhotoLines(26, NULL), nullptr);
}

// What the reader relies on and the generator must keep: every element has
// lines, named by their quantum numbers, within the table's energies, by
// falling binding energy, with at most 2j + 1 electrons.
TEST(LineTable, EveryElementsLinesAreNamedAndOrdered)
{
    for (unsigned z = 3; z <= 92; z++) {
        size_t count = 0;
        const PhotoLine* lines = ElementPhotoLines(z, &count);
        ASSERT_GT(count, 0u) << z;
        for (size_t i = 0; i < count; i++) {
            const PhotoLine& line = lines[i];
            SCOPED_TRACE("Z " + std::to_string(z) + " " + line.name);
            EXPECT_EQ(NameFromQuantumNumbers(line), line.name);
            EXPECT_GE(line.bindingEnergy, 5.0f);
            EXPECT_LE(line.bindingEnergy, 10000.0f);
            EXPECT_GT(line.electrons, 0.0f);
            EXPECT_LE(line.electrons, line.twoJ + 1.0f);
            EXPECT_GT(line.knotCount, 0u);
            if (i > 0) {
                EXPECT_LE(line.bindingEnergy, lines[i - 1].bindingEnergy);
            }
            EXPECT_EQ(FindPhotoLine(z, line.name), &line);
        }
    }
}

TEST(LineTable, CrossSectionIsZeroOutsideTheLinesRange)
{
    const PhotoLine* iron2p = NamedLine("Fe", "2p3/2");
    const PhotoLine* carbon1s = NamedLine("C", "1s");
    ASSERT_TRUE(iron2p != NULL && carbon1s != NULL);
    double edge = iron2p->bindingEnergy;
    struct Case {
        unsigned z;
        const PhotoLine* line;
        double photon;
        bool positive;
    } cases[] = {
        {26, iron2p, edge, true},          {26, iron2p, edge * 1.001, true},
        {26, iron2p, edge * 0.999, false}, {26, iron2p, 10000.0, true},
        {26, iron2p, 10000.5, false},      {6, carbon1s, 100.0, false}, // below its edge
        {6, carbon1s, 290.0, true},        {6, carbon1s, 1e30, false},
        {6, carbon1s, -1486.6, false},     {6, carbon1s, NAN, false},
        {6, carbon1s, INFINITY, false},    {26, carbon1s, 1486.6, false}, // another element's line
        {0, carbon1s, 1486.6, false},      {6, NULL, 1486.6, false},
    };
    for (const Case& test : cases) {
        double sigma = LineCrossSection(test.z, test.line, test.photon);
        EXPECT_EQ(sigma > 0, test.positive)
            << test.z << " " << LineName(test.line) << " at " << test.photon << " eV: " << sigma;
        EXPECT_GE(sigma, 0.0);
    }
    // Lines whose edge is below the grid start at 100 eV.
    const PhotoLine* gold4f = NamedLine("Au", "4f7/2");
    ASSERT_TRUE(gold4f != NULL);
    EXPECT_EQ(LineCrossSection(79, gold4f, 99.99), 0.0);
    EXPECT_GT(LineCrossSection(79, gold4f, 100.0), 0.0);
}

// Scofield's cross-sections relative to C 1s at Al Kα (J. Electron Spectrosc.
// Relat. Phenom. 8 (1976) 129), which Kissel's agree with to about 1 %.
TEST(LineTable, CrossSectionRatiosAreScofieldsAtAlKalpha)
{
    const double AL_KALPHA = 1486.6;
    struct Case {
        const char* symbol;
        const char* line;
        double ratio;
    } cases[] = {
        {"Au", "4f7/2", 9.58},  {"F", "1s", 4.43},      {"O", "1s", 2.93},      {"N", "1s", 1.80},
        {"Cu", "2p3/2", 16.73}, {"Ag", "3d5/2", 10.66}, {"Fe", "2p3/2", 10.82},
    };
    const PhotoLine* carbon = NamedLine("C", "1s");
    ASSERT_NE(carbon, nullptr);
    double carbonSigma = LineCrossSection(6, carbon, AL_KALPHA);
    ASSERT_GT(carbonSigma, 0.0);
    for (const Case& test : cases) {
        const PhotoLine* line = NamedLine(test.symbol, test.line);
        if (line == NULL)
            continue;
        double ratio = LineCrossSection(AtomicNumber(test.symbol), line, AL_KALPHA) / carbonSigma;
        EXPECT_NEAR(ratio, test.ratio, 0.02 * test.ratio) << test.symbol << " " << test.line;
    }
}

// The Z+1 estimates against measured Auger energies (Briggs and Seah,
// Practical Surface Analysis; Wagner's tables; the L23VV lines of Mg, Al and
// Si and Au's N67VV from Davis et al., Handbook of Auger Electron
// Spectroscopy, 1976): within 6 eV of the published range.
TEST(LineTable, AugerEnergiesAreNearPublishedValues)
{
    struct Case {
        const char* symbol;
        const char* name;
        const char* family;
        double lowest, highest; // eV, published
    } cases[] = {
        {"C", "KL23L23", "KLL", 263.0, 272.0},    {"O", "KL23L23", "KLL", 510.0, 510.0},
        {"Mg", "KL23L23", "KLL", 1180.0, 1186.0}, {"Fe", "L3M45M45", "LMM", 703.0, 703.0},
        {"Ni", "L3M45M45", "LMM", 846.0, 848.0},  {"Cu", "L3M45M45", "LMM", 918.6, 918.6},
        {"Zn", "L3M45M45", "LMM", 992.0, 992.0},  {"Ag", "M4N45N45", "MNN", 357.8, 357.8},
        {"Ag", "M5N45N45", "MNN", 351.8, 351.8},  {"Mg", "L3M1M1", "LMM", 45.0, 45.0},
        {"Al", "L3M1M23", "LMM", 68.0, 68.0},     {"Si", "L3M23M23", "LMM", 92.0, 92.0},
        {"Au", "N7O45O45", "NOO", 69.0, 69.0},
    };
    for (const Case& test : cases) {
        const AugerLine* found = NamedAugerLine(test.symbol, test.name);
        ASSERT_NE(found, nullptr) << test.symbol << " " << test.name;
        EXPECT_STREQ(found->family, test.family);
        EXPECT_GE(found->kineticEnergy, test.lowest - 6.0) << test.symbol << " " << test.name;
        EXPECT_LE(found->kineticEnergy, test.highest + 6.0) << test.symbol << " " << test.name;
    }
}

// An Auger line's family is its levels' shells; its electron leaves with less
// energy than its initial vacancy holds; the lines come by falling energy, each
// name once. Its first feeding line is its initial level, the others deeper
// levels of the same shell, each fed with a probability of at most one.
TEST(LineTable, AugerLinesAreConsistent)
{
    for (unsigned z = 3; z <= 92; z++) {
        size_t count = 0, photoCount = 0;
        const AugerLine* lines = ElementAugerLines(z, &count);
        const PhotoLine* photo = ElementPhotoLines(z, &photoCount);
        for (size_t i = 0; i < count; i++) {
            const AugerLine& line = lines[i];
            SCOPED_TRACE("Z " + std::to_string(z) + " " + line.name);
            std::string shells;
            for (const char* at = line.name; *at != '\0'; at++)
                if (*at >= 'A' && *at <= 'Z')
                    shells += *at;
            EXPECT_EQ(shells, line.family);
            EXPECT_GT(line.kineticEnergy, 0.0f);
            EXPECT_LT(line.kineticEnergy, line.initialBinding);
            if (i > 0) {
                EXPECT_LE(line.kineticEnergy, lines[i - 1].kineticEnergy);
            }
            for (size_t j = 0; j < i; j++)
                EXPECT_STRNE(lines[j].name, line.name);
            ASSERT_GE(line.feedCount, 1u);
            ASSERT_LE(line.feedCount, LINE_TABLE_AUGER_FEEDS);
            for (unsigned f = 0; f < line.feedCount; f++) {
                ASSERT_LT(line.feedLines[f], photoCount);
                const PhotoLine& fed = photo[line.feedLines[f]];
                EXPECT_GT(line.feedFactors[f], 0.0f);
                EXPECT_LE(line.feedFactors[f], 1.0f);
                EXPECT_EQ(fed.n, photo[line.feedLines[0]].n) << fed.name;
                if (f == 0) {
                    EXPECT_EQ(fed.name, InitialLevelName(line.name));
                    EXPECT_EQ(fed.bindingEnergy, line.initialBinding);
                } else {
                    EXPECT_GT(fed.bindingEnergy, line.initialBinding) << fed.name;
                }
            }
        }
    }
    // Every series has its lines where the levels allow them.
    for (const char* symbol : {"C", "Na", "Fe", "Kr", "Ag", "Ce", "Au", "Pb", "U"}) {
        size_t count = 0;
        ElementAugerLines(AtomicNumber(symbol), &count);
        EXPECT_GT(count, 0u) << symbol;
    }
}

// Every principal line of a family, not only the strongest: KLL's three, the
// LMM lines of both 2p levels with each pair of M holes, MNN and NOO lines of
// both spin-orbit partners.
TEST(LineTable, AugerFamiliesHaveTheirPrincipalLines)
{
    struct Case {
        const char* symbol;
        const char* names[6];
    } cases[] = {
        {"Mg", {"KL1L1", "KL1L23", "KL23L23"}},
        {"Cu", {"L3M45M45", "L2M45M45", "L3M23M45", "L2M23M45", "L3M23M23", "L2M23M23"}},
        {"Zn", {"L3M45M45", "L2M45M45", "L3M23M45", "L3M23M23"}},
        {"Ag", {"M5N45N45", "M4N45N45", "M5N23N45", "M4N23N45"}},
        {"Au", {"M5N67N67", "M4N67N67", "M5N45N67", "N7O45O45", "N6O45O45"}},
        {"Xe", {"M5N45N45", "M4N45N45", "N5O23O23", "N4O23O23"}},
    };
    for (const Case& test : cases) {
        for (const char* name : test.names) {
            if (name != NULL) {
                EXPECT_NE(NamedAugerLine(test.symbol, name), nullptr) << test.symbol << " " << name;
            }
        }
    }
}

// Expected Auger intensities at a photon energy: none below the initial
// level's edge, Cu's L3M45M45 the strongest of its LMM lines, Ag's MNN pair
// in the 3:2 of their 3d5/2 and 3d3/2 vacancies, and nothing for another
// element's line or a photon energy outside the table.
TEST(LineTable, AugerIntensityNeedsThePhotonsThatStartIt)
{
    unsigned magnesium = AtomicNumber("Mg");
    const AugerLine* mgKll = NamedAugerLine("Mg", "KL23L23");
    ASSERT_NE(mgKll, nullptr);
    EXPECT_EQ(AugerIntensity(magnesium, mgKll, LINE_TABLE_TEST_MG_KALPHA), 0.0); // below Mg 1s
    EXPECT_GT(AugerIntensity(magnesium, mgKll, LINE_TABLE_TEST_AL_KALPHA), 0.0);
    EXPECT_GT(AugerIntensity(magnesium, mgKll, 10000.0), 0.0);
    EXPECT_EQ(AugerIntensity(magnesium, mgKll, NAN), 0.0);
    EXPECT_EQ(AugerIntensity(magnesium, mgKll, 10000.5), 0.0);
    EXPECT_EQ(AugerIntensity(AtomicNumber("Al"), mgKll, LINE_TABLE_TEST_AL_KALPHA), 0.0);
    EXPECT_EQ(AugerIntensity(magnesium, NULL, LINE_TABLE_TEST_AL_KALPHA), 0.0);

    unsigned copper = AtomicNumber("Cu");
    size_t count = 0;
    const AugerLine* lines = ElementAugerLines(copper, &count);
    const AugerLine* strongest = NULL;
    double strongestIntensity = 0;
    for (size_t i = 0; i < count; i++) {
        double intensity = AugerIntensity(copper, &lines[i], LINE_TABLE_TEST_AL_KALPHA);
        if (strcmp(lines[i].family, "LMM") == 0 && intensity > strongestIntensity) {
            strongest = &lines[i];
            strongestIntensity = intensity;
        }
    }
    ASSERT_NE(strongest, nullptr);
    EXPECT_STREQ(strongest->name, "L3M45M45");
    // An Auger line is a few tenths of the photoelectron line of its vacancy.
    double copper2p = LineCrossSection(copper, NamedLine("Cu", "2p3/2"), LINE_TABLE_TEST_AL_KALPHA);
    EXPECT_GT(strongestIntensity, 0.1 * copper2p);
    EXPECT_LT(strongestIntensity, copper2p);

    unsigned silver = AtomicNumber("Ag");
    const AugerLine* m5 = NamedAugerLine("Ag", "M5N45N45");
    const AugerLine* m4 = NamedAugerLine("Ag", "M4N45N45");
    ASSERT_TRUE(m5 != NULL && m4 != NULL);
    double ratio = AugerIntensity(silver, m5, LINE_TABLE_TEST_AL_KALPHA) /
                   AugerIntensity(silver, m4, LINE_TABLE_TEST_AL_KALPHA);
    EXPECT_NEAR(ratio, 1.5, 0.15);
}

// The elements xraydb gives as gases take their solid-state level from
// data/solid_state_levels.csv, inside the range published for that kind of
// solid, and their other core levels keep xraydb's spacing from it (the gas
// values in the table below), so the whole element moved: argon as implanted
// by sputtering (2p3/2 near 241.5-242 eV, 2p1/2 2.1-2.2 eV above it, 2s near
// 319 eV as the HarwellXPS guru notes on argon give it) and oxygen of an
// oxide (O 1s 529.5-531 eV; its other levels are all valence levels).
TEST(LineTable, GasesTakeTheirSolidStateLevels)
{
    struct Case {
        const char* symbol;
        const char* level;
        float lowest, highest;               // eV, published for the solid
        const char* partner;                 // another core level, or NULL
        double gasLevel, gasPartner;         // eV, xraydb's
        float partnerLowest, partnerHighest; // eV, published; 0 when none
    } cases[] = {
        {"O", "1s", 529.5f, 531.0f, NULL, 0, 0, 0, 0},
        {"Ar", "2p3/2", 241.5f, 242.0f, "2p1/2", 248.4, 250.6, 243.6f, 244.1f},
        {"Ar", "2p3/2", 241.5f, 242.0f, "2s", 248.4, 326.3, 318.0f, 320.0f},
        {"Ar", "2p3/2", 241.5f, 242.0f, "1s", 248.4, 3205.9, 0, 0},
    };
    for (const Case& test : cases) {
        const PhotoLine* level = NamedLine(test.symbol, test.level);
        ASSERT_NE(level, nullptr);
        EXPECT_GE(level->bindingEnergy, test.lowest) << test.symbol << " " << test.level;
        EXPECT_LE(level->bindingEnergy, test.highest) << test.symbol << " " << test.level;
        if (test.partner == NULL)
            continue;
        const PhotoLine* partner = NamedLine(test.symbol, test.partner);
        ASSERT_NE(partner, nullptr);
        EXPECT_NEAR(partner->bindingEnergy - level->bindingEnergy, test.gasPartner - test.gasLevel,
                    0.05)
            << test.symbol << " " << test.partner;
        if (test.partnerHighest > 0) {
            EXPECT_GE(partner->bindingEnergy, test.partnerLowest)
                << test.symbol << " " << test.partner;
            EXPECT_LE(partner->bindingEnergy, test.partnerHighest)
                << test.symbol << " " << test.partner;
        }
    }
}

// A moved gas keeps no line of its valence shell, which in a solid is a band
// wherever the compound puts it (O 2s moved with O 1s would sit at 28.7 eV,
// oxides show it near 21-24 eV); an element xraydb gives as a solid keeps
// its valence lines as xraydb gives them (C 2s at 18 eV). The Z+1 Auger
// estimate of a moved gas still has its valence levels to work with.
TEST(LineTable, MovedGasesCarryNoValenceLines)
{
    struct Case {
        const char* symbol;
        const char* name;
        bool carried;
    } cases[] = {
        {"O", "2s", false},     {"O", "2p1/2", false},  {"O", "2p3/2", false}, {"Ar", "3s", false},
        {"Ar", "3p1/2", false}, {"Ar", "3p3/2", false}, {"Ar", "2s", true},    {"C", "2s", true},
    };
    for (const Case& test : cases) {
        const PhotoLine* line = FindPhotoLine(AtomicNumber(test.symbol), test.name);
        EXPECT_EQ(line != NULL, test.carried) << test.symbol << " " << test.name;
    }
    EXPECT_NE(NamedAugerLine("O", "KL23L23"), nullptr);
    EXPECT_NE(NamedAugerLine("Ar", "L3M23M23"), nullptr);
}

// The demonstration data and the line table come from the same levels: every
// record of data/elements.csv (copied beside the tests) is a line of the
// table at the same energy, the moved gases included.
TEST(LineTable, DemonstrationDataAgreesWithTheTable)
{
    std::ifstream csv("elements.csv");
    ASSERT_TRUE(csv.good());
    std::string row;
    std::getline(csv, row); // the header
    size_t records = 0;
    while (std::getline(csv, row)) {
        std::istringstream fields(row);
        std::string symbol, line, formula, energy;
        std::getline(fields, symbol, ',');
        std::getline(fields, line, ',');
        std::getline(fields, formula, ',');
        std::getline(fields, energy, ',');
        const PhotoLine* found = FindPhotoLine(AtomicNumber(symbol.c_str()), line.c_str());
        ASSERT_NE(found, nullptr) << row;
        EXPECT_NEAR(found->bindingEnergy, strtod(energy.c_str(), NULL), 0.006) << row;
        records++;
    }
    EXPECT_GT(records, 0u);
}

// Lifetime widths: positive and below the broadest deep levels' few tens of
// eV, growing with Z for the 1s hole, and an L1 hole (Coster-Kronig decay
// into L2,3) broader than the L3 hole of the same element.
TEST(LineTable, LifetimeWidthsAreSane)
{
    float previous1s = 0;
    for (unsigned z = 3; z <= 92; z++) {
        size_t count = 0;
        const PhotoLine* lines = ElementPhotoLines(z, &count);
        const PhotoLine* l1 = NULL;
        const PhotoLine* l3 = NULL;
        for (size_t i = 0; i < count; i++) {
            const PhotoLine& line = lines[i];
            SCOPED_TRACE("Z " + std::to_string(z) + " " + line.name);
            EXPECT_GT(line.width, 0.0f);
            EXPECT_LT(line.width, 30.0f);
            if (strcmp(line.name, "1s") == 0) {
                EXPECT_GE(line.width, previous1s);
                previous1s = line.width;
            }
            if (strcmp(line.name, "2s") == 0)
                l1 = &line;
            if (strcmp(line.name, "2p3/2") == 0)
                l3 = &line;
        }
        if (l1 != NULL && l3 != NULL && z >= 18) {
            EXPECT_GT(l1->width, l3->width) << "Z " << z;
        }
    }
}

// The free-electron bulk plasmon against measured ones (Mg 10.7 and Al
// 14.9 eV: energy losses of fast electrons in foils, Phys. Rev. 100 (1955)
// 1078; Na 5.4 +- 0.2 eV from its optical constants, "Observation of Surface
// Plasmons and Measurement of the Optical Constants for Sodium and
// Potassium", Phys. Rev. B, 1971); the surface plasmon at bulk / sqrt(2); no
// plasmon for a gas.
TEST(LineTable, PlasmonsAreNearMeasuredOnes)
{
    struct Case {
        const char* symbol;
        unsigned valence;
        double measured, within; // eV
    } cases[] = {
        {"Mg", 2, 10.7, 0.5},
        {"Al", 3, 14.9, 1.0},
        {"Na", 1, 5.4, 0.6},
    };
    for (const Case& test : cases) {
        const ElementProperties* properties = FindElementProperties(AtomicNumber(test.symbol));
        ASSERT_NE(properties, nullptr) << test.symbol;
        EXPECT_EQ(properties->valenceElectrons, test.valence) << test.symbol;
        EXPECT_NEAR(properties->bulkPlasmon, test.measured, test.within) << test.symbol;
        EXPECT_NEAR(properties->surfacePlasmon, properties->bulkPlasmon / sqrt(2.0), 0.01);
    }
    const ElementProperties* aluminium = FindElementProperties(13);
    ASSERT_NE(aluminium, nullptr);
    EXPECT_NEAR(aluminium->density, 2.70, 0.01);
    EXPECT_NEAR(aluminium->atomicMass, 26.98, 0.01);
    const ElementProperties* argon = FindElementProperties(AtomicNumber("Ar"));
    ASSERT_NE(argon, nullptr);
    EXPECT_EQ(argon->bulkPlasmon, 0.0f);
    for (unsigned z : {0u, 2u, 93u, 0xFFFFFFFFu})
        EXPECT_EQ(FindElementProperties(z), nullptr) << z;
}
