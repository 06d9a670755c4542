// The carried line table beside its source: Debian's xraylib (libxrl-dev)
// gives the cross-sections the table was made from, and log-log
// interpolation on the carried knots must stay within 2 % of them from 1.05
// times a line's edge to 10 keV; the Auger lines' feeding factors are its
// yields, rates and Coster-Kronig probabilities. xraylib is a check here, never the reader;
// this test is built natively, only where xraylib is installed.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <xraylib/xraylib.h>

#include "line_table.h"

namespace
{

const double LINE_TABLE_TEST_TOLERANCE = 0.02;
const int LINE_TABLE_TEST_SAMPLES = 1000; // photon energies per line

// xraylib's shell of a line: K, L1..L3, M1..M5, N1..N7, O1..O7, P1..P5 in a
// row, s first and then each l's j = l - 1/2 and l + 1/2.
int XraylibShell(const PhotoLine& line)
{
    static const int FIRST[] = {-1, K_SHELL, L1_SHELL, M1_SHELL, N1_SHELL, O1_SHELL, P1_SHELL};
    int within = line.l == 0 ? 0 : 2 * line.l - 1 + (line.twoJ == 2 * line.l + 1 ? 1 : 0);
    return FIRST[line.n] + within;
}

// A value of xraylib, or NAN where it gives none (below an edge, or in the
// narrow bands its splines refuse around doubled knots).
double Checked(double value, xrl_error* error)
{
    if (error == NULL)
        return value;
    xrl_error_free(error);
    return NAN;
}

double XraylibEdge(unsigned z, int shell)
{
    xrl_error* error = NULL;
    double edge = EdgeEnergy((int)z, shell, &error);
    return Checked(edge * 1000.0, error);
}

double XraylibElectrons(unsigned z, int shell)
{
    xrl_error* error = NULL;
    double electrons = ElectronConfig((int)z, shell, &error);
    return Checked(electrons, error);
}

// Per atom, in barns, at a photon energy in eV.
double XraylibCrossSection(unsigned z, int shell, double photonEnergy)
{
    xrl_error* error = NULL;
    double perElectron = CSb_Photo_Partial((int)z, shell, photonEnergy / 1000.0, &error);
    return Checked(perElectron, error) * XraylibElectrons(z, shell);
}

struct Difference {
    double relative;
    std::string where;
};

// The largest difference from xraylib over a line's energies, spread
// evenly in log energy by the golden ratio's sequence.
Difference CompareLine(unsigned z, const PhotoLine& line)
{
    const double GOLDEN = 0.6180339887498949;
    int shell = XraylibShell(line);
    double lowest = std::max(
        {1.05 * line.bindingEnergy, LINE_TABLE_LOWEST_PHOTON, 1.0001 * XraylibEdge(z, shell)});
    Difference worst = {0, ""};
    if (!(lowest < LINE_TABLE_HIGHEST_PHOTON))
        return worst;
    for (int k = 0; k <= LINE_TABLE_TEST_SAMPLES; k++) {
        double fraction = fmod(k * GOLDEN, 1.0);
        double photon = k == LINE_TABLE_TEST_SAMPLES
                            ? LINE_TABLE_HIGHEST_PHOTON
                            : lowest * pow(LINE_TABLE_HIGHEST_PHOTON / lowest, fraction);
        double theirs = XraylibCrossSection(z, shell, photon);
        if (isnan(theirs))
            continue;
        double relative = fabs(LineCrossSection(z, &line, photon) / theirs - 1.0);
        if (relative > worst.relative)
            worst = {relative, "Z " + std::to_string(z) + " " + line.name + " at " +
                                   std::to_string(photon) + " eV"};
    }
    return worst;
}

} // namespace

TEST(LineTableXraylib, CrossSectionsFollowXraylib)
{
    Difference worst = {0, ""};
    std::string failures;
    for (unsigned z = 3; z <= 92; z++) {
        size_t count = 0;
        const PhotoLine* lines = ElementPhotoLines(z, &count);
        for (size_t i = 0; i < count; i++) {
            Difference line = CompareLine(z, lines[i]);
            if (line.relative > LINE_TABLE_TEST_TOLERANCE && failures.size() < 2000)
                failures += line.where + ": " + std::to_string(100 * line.relative) + " %\n";
            if (line.relative > worst.relative)
                worst = line;
        }
    }
    EXPECT_TRUE(failures.empty()) << failures;
    RecordProperty("largest_difference_percent", std::to_string(100 * worst.relative));
    RecordProperty("largest_difference_at", worst.where);
}

// The level table's energies (xraydb) and xraylib's edges are two
// compilations that differ by a few per cent on deep levels and far more on
// valence levels: a line of the wrong subshell, or in keV, is far outside.
TEST(LineTableXraylib, LineEnergiesAndElectronsAreXraylibsSubshells)
{
    for (unsigned z = 3; z <= 92; z++) {
        size_t count = 0;
        const PhotoLine* lines = ElementPhotoLines(z, &count);
        for (size_t i = 0; i < count; i++) {
            const PhotoLine& line = lines[i];
            SCOPED_TRACE("Z " + std::to_string(z) + " " + line.name);
            int shell = XraylibShell(line);
            EXPECT_NEAR(line.electrons, XraylibElectrons(z, shell), 1e-5);
            double edge = XraylibEdge(z, shell);
            double spread = line.bindingEnergy >= 1000 ? 0.035 : 0.08;
            if (line.bindingEnergy >= 100) {
                EXPECT_NEAR(line.bindingEnergy, edge, spread * line.bindingEnergy);
            }
        }
    }
}

namespace
{

double XraylibAugerRate(unsigned z, int transition)
{
    xrl_error* error = NULL;
    double rate = AugerRate((int)z, transition, &error);
    return Checked(rate, error);
}

double XraylibValue(double (*lookup)(int, int, xrl_error**), unsigned z, int which)
{
    xrl_error* error = NULL;
    double value = lookup((int)z, which, &error);
    return Checked(value, error);
}

double OrZero(double value)
{
    return isnan(value) ? 0 : value;
}

// A transition's rate, 0 where xraylib has none (it refuses a zero rate).
double RateOrZero(unsigned z, int transition)
{
    return OrZero(XraylibAugerRate(z, transition));
}

// The share of a vacancy's Auger decays that one named line takes: its
// components' rates over all the vacancy's rates (xraylib numbers each
// vacancy's transitions in one run, first to end).
double XraylibShare(unsigned z, const std::vector<int>& components, int first, int end)
{
    double part = 0, all = 0;
    for (int transition : components)
        part += RateOrZero(z, transition);
    for (int transition = first; transition < end; transition++)
        all += RateOrZero(z, transition);
    return part / all;
}

const AugerLine* FindAugerLine(unsigned z, const char* name)
{
    size_t count = 0;
    const AugerLine* lines = ElementAugerLines(z, &count);
    for (size_t i = 0; i < count; i++)
        if (strcmp(lines[i].name, name) == 0)
            return &lines[i];
    return NULL;
}

} // namespace

// Each feeding factor is xraylib's Auger yield of the initial vacancy times
// the line's share of its Auger rates, times the Coster-Kronig probability
// that a deeper vacancy of the shell moves there (L1 -> L3 directly or
// through L2).
TEST(LineTableXraylib, AugerFactorsAreXraylibsYieldsRatesAndTransfers)
{
    struct Case {
        const char* symbol;
        const char* name;
        int shell;
        std::vector<int> components;
        int first, end; // the vacancy's run of transitions
    } cases[] = {
        {"Mg",
         "KL23L23",
         K_SHELL,
         {K_L2L2_AUGER, K_L2L3_AUGER, K_L3L2_AUGER, K_L3L3_AUGER},
         K_L1L1_AUGER,
         L1_L2L2_AUGER},
        {"Si",
         "L3M23M23",
         L3_SHELL,
         {L3_M2M2_AUGER, L3_M2M3_AUGER, L3_M3M2_AUGER, L3_M3M3_AUGER},
         L3_M1M1_AUGER,
         M1_M2M2_AUGER},
        {"Cu",
         "L3M45M45",
         L3_SHELL,
         {L3_M4M4_AUGER, L3_M4M5_AUGER, L3_M5M4_AUGER, L3_M5M5_AUGER},
         L3_M1M1_AUGER,
         M1_M2M2_AUGER},
        {"Cu",
         "L2M45M45",
         L2_SHELL,
         {L2_M4M4_AUGER, L2_M4M5_AUGER, L2_M5M4_AUGER, L2_M5M5_AUGER},
         L2_L3L3_AUGER,
         L3_M1M1_AUGER},
        {"Ag",
         "L3M45M45",
         L3_SHELL,
         {L3_M4M4_AUGER, L3_M4M5_AUGER, L3_M5M4_AUGER, L3_M5M5_AUGER},
         L3_M1M1_AUGER,
         M1_M2M2_AUGER},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.symbol) + " " + test.name);
        unsigned z = AtomicNumber(test.symbol);
        const AugerLine* line = FindAugerLine(z, test.name);
        ASSERT_NE(line, nullptr);
        double expected = XraylibValue(AugerYield, z, test.shell) *
                          XraylibShare(z, test.components, test.first, test.end);
        EXPECT_NEAR(line->feedFactors[0], expected, 1e-3 * expected);
        size_t count = 0;
        const PhotoLine* photo = ElementPhotoLines(z, &count);
        // A probability xraylib lacks (f23 below Cu) counts as none.
        double f12 = OrZero(XraylibValue(CosKronTransProb, z, FL12_TRANS));
        double f13 = OrZero(XraylibValue(CosKronTransProb, z, FL13_TRANS));
        double f23 = OrZero(XraylibValue(CosKronTransProb, z, FL23_TRANS));
        for (unsigned f = 1; f < line->feedCount; f++) {
            std::string fed = photo[line->feedLines[f]].name;
            double transfer = fed == "2s"      ? (test.shell == L3_SHELL ? f13 + f12 * f23 : f12)
                              : fed == "2p1/2" ? f23
                                               : NAN;
            EXPECT_NEAR(line->feedFactors[f], transfer * expected, 1e-3 * transfer * expected)
                << fed;
        }
    }
}
