// The identification on real surveys of known samples (data/scans/surveys.csv):
// per block the elements that must be named, may be named and must not be
// named (a trap: an element whose lines another one's peaks would suggest).
// The table is the yardstick the method is judged by; no rule may be tuned
// to one of its files. It prints the table at each tolerance tried.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "evidence.h"
#include "peaks.h"
#include "spectrum.h"
#include "survey.h"

namespace
{

struct CorpusRow {
    std::string file;
    size_t block;
    std::vector<std::string> must, may, trap;
    bool kinetic;        // the file's energies are kinetic ("--ke")
    double photonEnergy; // "--source N": the photon energy the file does not state
};

// A block's element that the method does not find yet, with why: kept
// here so that a change that finds it shows up, and never tuned for.
struct KnownMiss {
    const char* file;
    size_t block;
    const char* element;
};

const KnownMiss KNOWN_MISSES[] = {
    // Sn 3d of ITO at hv 600 eV lies 110 eV of kinetic energy from the end
    // of the survey, beside In 3d, whose lines explain the same peaks.
    {"ito-survey-hv600-ke.csv", 0, "Sn"},
    // Mo 3d of MoS2 under the S 2s of both sulfides, at 1 eV steps: one
    // peak, which S 2s explains; Mo 3p lies under N 1s.
    {"ws2-mos2-flakes-wide.vms", 0, "Mo"},
    {"ws2-mos2-flakes-wide.vms", 36, "Mo"},
};

std::vector<std::string> SplitWords(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = line.find(',', start)) != std::string::npos; start = end + 1)
        fields.push_back(line.substr(start, end - start));
    fields.push_back(line.substr(start));
    return fields;
}

// The options a row's how_known column ends with ("options: --ke --source 600").
bool ReadRowOptions(const std::string& howKnown, CorpusRow* row)
{
    size_t at = howKnown.find("options:");
    if (at == std::string::npos)
        return true;
    std::vector<std::string> words = SplitWords(howKnown.substr(at + 8));
    for (size_t i = 0; i < words.size(); i++) {
        if (words[i] == "--ke")
            row->kinetic = true;
        else if (words[i] == "--source" && i + 1 < words.size())
            row->photonEnergy = std::stod(words[++i]);
        else
            return false;
    }
    return true;
}

std::vector<CorpusRow> ReadCorpus()
{
    std::ifstream in("data/scans/surveys.csv");
    std::vector<CorpusRow> rows;
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> fields = SplitFields(line);
        if (fields.size() != 8)
            continue;
        CorpusRow row = {fields[0],
                         std::stoul(fields[1]),
                         SplitWords(fields[3]),
                         SplitWords(fields[4]),
                         SplitWords(fields[5]),
                         false,
                         0};
        EXPECT_TRUE(ReadRowOptions(fields[7], &row)) << line;
        rows.push_back(row);
    }
    return rows;
}

bool ReadBlock(const CorpusRow& row, SpectrumBlock* block)
{
    std::ifstream in("data/scans/" + row.file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SpectrumReadOptions options = {row.kinetic, row.photonEnergy, 0};
    SpectrumProblem problem = {0, ""};
    std::vector<SpectrumBlock> blocks;
    if (bytes.empty() || !ReadSpectrum(bytes.data(), bytes.size(), options, &blocks, &problem) ||
        row.block >= blocks.size())
        return false;
    *block = blocks[row.block];
    return true;
}

bool IsKnownMiss(const CorpusRow& row, const std::string& element)
{
    for (const KnownMiss& miss : KNOWN_MISSES)
        if (row.file == miss.file && row.block == miss.block && element == miss.element)
            return true;
    return false;
}

bool Holds(const std::vector<std::string>& list, const std::string& element)
{
    return std::find(list.begin(), list.end(), element) != list.end();
}

} // namespace

TEST(SurveyCorpus, NamesWhatEachSampleHoldsAndLittleElseAtEveryTolerance)
{
    std::vector<CorpusRow> rows = ReadCorpus();
    ASSERT_FALSE(rows.empty());
    std::vector<SpectrumBlock> blocks(rows.size());
    for (size_t r = 0; r < rows.size(); r++)
        ASSERT_TRUE(ReadBlock(rows[r], &blocks[r])) << rows[r].file << " block " << rows[r].block;
    // 0: the tolerance the data gives, as vantelix-find's default.
    for (double tolerance : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(tolerance);
        size_t must = 0, found = 0, falselyNamed = 0;
        printf("tolerance %s\n",
               tolerance == 0 ? "from the data" : std::to_string(tolerance).c_str());
        for (size_t r = 0; r < rows.size(); r++) {
            const CorpusRow& row = rows[r];
            SCOPED_TRACE(row.file + " block " + std::to_string(row.block));
            SurveySettings settings = {tolerance, 0, false, false, row.photonEnergy, "", {}, ""};
            SurveyAnalysis analysis;
            AnalyseBlock(settings, blocks[r], &analysis);
            std::vector<std::string> named;
            for (const IdentifiedElement& element : analysis.identification.elements)
                named.push_back(SymbolOf(element.z));
            std::string missed, invented;
            for (const std::string& element : row.must) {
                must++;
                bool isNamed = Holds(named, element);
                found += isNamed;
                missed += isNamed ? "" : " " + element;
                // A known miss that is found is news: take it off the list.
                EXPECT_EQ(isNamed, !IsKnownMiss(row, element)) << element;
            }
            for (const std::string& element : named) {
                if (Holds(row.must, element) || Holds(row.may, element))
                    continue;
                falselyNamed++;
                invented += " " + element;
                EXPECT_FALSE(Holds(row.trap, element)) << element << " is a trap of this sample";
            }
            printf("  %-36s %3zu  missed:%-6s false:%s\n", row.file.c_str(), row.block,
                   missed.c_str(), invented.c_str());
        }
        double perBlock = (double)falselyNamed / (double)rows.size();
        printf("  %zu of %zu elements found, %zu false (%.2f a block)\n", found, must, falselyNamed,
               perBlock);
        EXPECT_LE(perBlock, 0.25);
    }
}
