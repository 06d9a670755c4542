// The carried line table without xraylib: line names as data files write
// them, element symbols, the table's own order and ranges, cross-section
// ratios and Auger energies against published values.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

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
// Practical Surface Analysis; Wagner's tables): within 6 eV of the published
// range.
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
        {"Ag", "M5N45N45", "MNN", 351.8, 351.8},
    };
    for (const Case& test : cases) {
        size_t count = 0;
        const AugerLine* lines = ElementAugerLines(AtomicNumber(test.symbol), &count);
        const AugerLine* found = NULL;
        for (size_t i = 0; i < count; i++)
            if (strcmp(lines[i].name, test.name) == 0)
                found = &lines[i];
        ASSERT_NE(found, nullptr) << test.symbol << " " << test.name;
        EXPECT_STREQ(found->family, test.family);
        EXPECT_GE(found->kineticEnergy, test.lowest - 6.0) << test.symbol << " " << test.name;
        EXPECT_LE(found->kineticEnergy, test.highest + 6.0) << test.symbol << " " << test.name;
    }
}

// An Auger line's family is its levels' shells; its electron leaves with less
// energy than its initial vacancy holds; the lines come by falling energy.
TEST(LineTable, AugerLinesAreConsistent)
{
    for (unsigned z = 3; z <= 92; z++) {
        size_t count = 0;
        const AugerLine* lines = ElementAugerLines(z, &count);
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
        }
    }
    // Every series has its lines where the levels allow them.
    for (const char* symbol : {"C", "Na", "Fe", "Kr", "Ag", "Ce", "Au", "Pb", "U"}) {
        size_t count = 0;
        ElementAugerLines(AtomicNumber(symbol), &count);
        EXPECT_GT(count, 0u) << symbol;
    }
}
