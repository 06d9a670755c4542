// What a block says it measured and how, as the readers take it from real
// files and from a VAMAS file the test writes: the species and transition
// labels, the analyser's transmission curve kept beside the intensities,
// and the angle between the source and the analyser.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "fixture_image.h"
#include "spectrum.h"

namespace
{

const SpectrumReadOptions BINDING = {false, 0, 0};

std::vector<SpectrumBlock> ReadFile(const std::string& name)
{
    std::vector<unsigned char> bytes = ReadBytes("data/scans/" + name);
    std::vector<SpectrumBlock> blocks;
    SpectrumProblem problem = {0, ""};
    bool read = ReadSpectrum((const char*)bytes.data(), bytes.size(), BINDING, &blocks, &problem);
    EXPECT_TRUE(read) << name << ":" << problem.line << ": " << problem.reason;
    return blocks;
}

std::vector<SpectrumBlock> ReadText(const std::string& text)
{
    std::vector<SpectrumBlock> blocks;
    SpectrumProblem problem = {0, ""};
    bool read = ReadSpectrum(text.data(), text.size(), BINDING, &blocks, &problem);
    EXPECT_TRUE(read) << problem.line << ": " << problem.reason;
    return blocks;
}

// One block of three points at 710, 709 and 708 eV binding energy, counts
// and a transmission function, with the angles and values given.
std::string WriteVamas(const std::string& sourcePolar, const std::string& sourceAzimuth,
                       const std::string& analyserPolar, const std::string& analyserAzimuth,
                       const std::string& transmission)
{
    const std::string header =
        "VAMAS Surface Chemical Analysis Standard Data Transfer Format 1988 May 4\n"
        "institution\ninstrument\noperator\nexperiment\n0\nNORM\nREGULAR\n1\n0\n0\n0\n0\n0\n1\n";
    std::string block = "Fe2p\nsample\n2024\n1\n1\n0\n0\n0\n0\n0\nXPS\nAl\n1486.6\n0\n0\n0\n";
    block += sourcePolar + "\n" + sourceAzimuth + "\n";
    block += "FAT\n20\n1\n4.5\n0\n0\n0\n";
    block += analyserPolar + "\n" + analyserAzimuth + "\n";
    block += "Fe\n2p\n-1\nbinding energy\neV\n710\n-1\n2\ncounts\nd\nTransmission\nd\n";
    block += "pulse counting\n0.1\n1\n0\n0\n0\n0\n0\n6\n0\n1\n0\n1\n";
    block += "100\n" + transmission + "\n200\n2.5\n300\n3.5\n";
    return header + block + "end of experiment\n";
}

} // namespace

// Real files, block by block: what each names and whether it carries a
// transmission curve (the Kratos and SPECS exports do; SPECS writes 1 where
// it knows none; PHI and Omicron carry none).
TEST(SpectrumMeasurement, RealFilesSayWhatEachBlockMeasured)
{
    struct Case {
        const char* file;
        size_t block;
        const char* species;
        const char* transition;
        double angle;                               // degrees; 0 when the file states none
        double firstTransmission, lastTransmission; // 0: no curve
    };
    const Case cases[] = {
        {"cu-cuo-references.vms", 0, "Cu", "2p", 56.5, 1, 1},
        {"cu-cuo-references.vms", 4, "Cu 2p", "", 56.5, 1, 1},
        {"cu-cuo-references.vms", 3, "Survey", "", 56.5, 1, 1},
        {"fe-co-ni-oxide-references.vms", 19, "Fe", "2p", 54.5, 3.24048, 3.06292},
        {"fe-co-ni-oxide-references.vms", 53, "NiLMM", "", 54.5, 1, 1},
        {"kratos_ni_w.vms", 4, "W", "4f", 0, 1.9308261851100901, 1.91094520328784},
        {"mgfe2o4-spent-survey.vms", 0, "Survey", "", 54.5, 78.8103, 23.5611},
        {"phi_multipak.npl", 0, "C", "1s", 90, 0, 0},
        {"omicron_eis.vms", 1, "", "", 0, 0, 0},
        {"mgfe2o4-spent-survey-fe2p.xy", 1, "Fe2p", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<SpectrumBlock> blocks = ReadFile(c.file);
        ASSERT_LT(c.block, blocks.size()) << c.file;
        const SpectrumBlock& block = blocks[c.block];
        std::string what = std::string(c.file) + " block " + std::to_string(c.block);
        EXPECT_EQ(block.species, c.species) << what;
        EXPECT_EQ(block.transition, c.transition) << what;
        EXPECT_NEAR(block.sourceAnalyserAngle, c.angle, 1e-6) << what;
        if (c.firstTransmission == 0) {
            EXPECT_TRUE(block.transmission.empty()) << what;
            continue;
        }
        ASSERT_EQ(block.transmission.size(), block.intensity.size()) << what;
        EXPECT_NEAR(block.transmission.front(), c.firstTransmission, 1e-9) << what;
        EXPECT_NEAR(block.transmission.back(), c.lastTransmission, 1e-9) << what;
    }
}

// The IRREGULAR export of the MgFe2O4 survey puts the kinetic energy
// first: its transmission must still be the regular file's, point by point.
TEST(SpectrumMeasurement, IrregularBlockKeepsTheTransmissionOfItsPoints)
{
    std::vector<SpectrumBlock> regular = ReadFile("mgfe2o4-spent-survey.vms");
    std::vector<SpectrumBlock> irregular = ReadFile("mgfe2o4-spent-survey-irregular.vms");
    ASSERT_EQ(regular.size(), 1u);
    ASSERT_EQ(irregular.size(), 1u);
    ASSERT_EQ(irregular[0].transmission.size(), regular[0].transmission.size());
    for (size_t i = 0; i < regular[0].transmission.size(); i++)
        ASSERT_NEAR(irregular[0].transmission[i], regular[0].transmission[i], 1e-9) << i;
}

// The angle between source and analyser from their polar angles and
// azimuths; angles a file does not state leave it unknown (0), and so does
// a geometry no instrument has (both along one direction, as files that
// state nothing write it).
TEST(SpectrumMeasurement, SourceAnalyserAngleComesFromBothDirections)
{
    struct Case {
        const char* sourcePolar;
        const char* sourceAzimuth;
        const char* analyserPolar;
        const char* analyserAzimuth;
        double angle;
    };
    const Case cases[] = {
        {"54.5", "180", "0", "0", 54.5}, // analyser along the normal
        {"45", "90", "45", "270", 90},   // opposite azimuths
        {"30", "0", "30", "0", 0},       // coincident: not stated
        {"60", "0", "0", "0", 60},       //
        {"45", "0", "45", "90", 60},     // cos = 1/2 + 1/2 cos 90
        {"0", "0", "0", "0", 0},         // zeros everywhere
        {"1E37", "0", "0", "0", 0},      // not known
        {"n/a", "0", "0", "0", 0},       // not a number: read as not known
    };
    for (const Case& c : cases) {
        std::vector<SpectrumBlock> blocks = ReadText(
            WriteVamas(c.sourcePolar, c.sourceAzimuth, c.analyserPolar, c.analyserAzimuth, "1.5"));
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_NEAR(blocks[0].sourceAnalyserAngle, c.angle, 1e-9)
            << c.sourcePolar << " " << c.sourceAzimuth << " " << c.analyserPolar << " "
            << c.analyserAzimuth;
        EXPECT_EQ(blocks[0].species, "Fe");
        EXPECT_EQ(blocks[0].transition, "2p");
    }
}

// A transmission curve with a value marked as not known is no curve; the
// intensities are read all the same.
TEST(SpectrumMeasurement, TransmissionWithAHoleIsDropped)
{
    std::vector<SpectrumBlock> whole = ReadText(WriteVamas("54.7", "0", "0", "0", "1.5"));
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_EQ(whole[0].transmission.size(), 3u);
    EXPECT_EQ(whole[0].transmission[0], 1.5);
    EXPECT_EQ(whole[0].transmission[2], 3.5);
    std::vector<SpectrumBlock> holed = ReadText(WriteVamas("54.7", "0", "0", "0", "1E37"));
    ASSERT_EQ(holed.size(), 1u);
    EXPECT_TRUE(holed[0].transmission.empty());
    ASSERT_EQ(holed[0].intensity.size(), 3u);
    EXPECT_EQ(holed[0].intensity[1], 200);
}
