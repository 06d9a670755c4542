// vantelix-pack, vantelix-dump and vantelix-gen, run in-process.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "commands.h"
#include "corpus_list.h"
#include "fixture_image.h"
#include "generate.h"
#include "tool_run.h"

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
}

std::string ReadText(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool FileExists(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file != NULL)
        fclose(file);
    return file != NULL;
}

// Packs csv, dumps the result and returns the dump's CSV.
std::string PackThenDump(const std::string& csvPath, const std::string& binPath)
{
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", csvPath, binPath});
    EXPECT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
    ToolRun dump = RunTool(RunDump, {"vantelix-dump", binPath});
    EXPECT_EQ(dump.status, EXIT_TOOL_OK) << dump.err;
    return dump.out;
}

const char HEADER[] = "element,line,formula,energy_eV,detail_code\n";

}  // namespace

TEST(PackDump, DemonstrationTableRoundTripsExactly)
{
    EXPECT_EQ(PackThenDump("elements.csv", "elements.bin"), ReadText("elements.csv"));
}

TEST(PackDump, GeneratedTableRoundTripsExactly)
{
    FILE* csv = fopen("generated.csv", "wb");
    ASSERT_NE(csv, nullptr);
    GenerateTableCsv(csv, 7, 33000);
    fclose(csv);
    std::string text = ReadText("generated.csv");
    EXPECT_EQ(PackThenDump("generated.csv", "generated.bin"), text);
    // The table exercises quoting, every detail-code form and long formulas.
    EXPECT_NE(text.find("\"\""), std::string::npos);
    EXPECT_NE(text.find(",A-"), std::string::npos);
    EXPECT_NE(text.find("\xC2\xB7"), std::string::npos);
}

TEST(PackDump, QuotedFieldsAndEightBitBytesSurvive)
{
    std::string csv = std::string(HEADER) +
                      "Fe,2p3/2,\"Fe(CO)5, \"\"liquid\"\"\",710.80,A-12\n"
                      "C,1s,C\xB7H\xE9,284.80,B7\n"
                      "O,1s,,531.00,0\n";
    WriteText("quoted.csv", csv);
    EXPECT_EQ(PackThenDump("quoted.csv", "quoted.bin"), csv);
}

TEST(Generate, SameSeedSameTableOtherSeedOtherTable)
{
    ToolRun first = RunTool(RunGenerate, {"vantelix-gen", "--seed", "3", "200"});
    ToolRun again = RunTool(RunGenerate, {"vantelix-gen", "--seed", "3", "200"});
    ToolRun other = RunTool(RunGenerate, {"vantelix-gen", "--seed", "4", "200"});
    EXPECT_EQ(first.out, again.out);
    EXPECT_NE(first.out, other.out);
    EXPECT_EQ(RunTool(RunGenerate, {"vantelix-gen", "many"}).status, EXIT_TOOL_USAGE);
}

struct BadRowCase {
    std::string row;
    const char* message;  // expected within the error output
};

const BadRowCase BAD_ROWS[] = {
    {"Xyz,1s,C,1.00,0", "bad.csv:2: column 1: element symbol"},
    {"1,1s,C,1.00,0", "bad.csv:2: column 1: element symbol"},
    {",1s,C,1.00,0", "bad.csv:2: column 1: element symbol"},
    {"C,1s,C,-1.00,0", "bad.csv:2: column 4: energy"},
    {"C,1s,C,1.234,0", "bad.csv:2: column 4: energy"},
    {"C,1s,C,1e3,0", "bad.csv:2: column 4: energy"},
    {"C,1s,C,,0", "bad.csv:2: column 4: energy"},
    {"C,1s,C,42949672.96,0", "bad.csv:2: column 4: energy"},
    {"C,1s,C,284.80,16777216", "bad.csv:2: column 5: detail code"},
    {"C,1s,C,284.80,-5", "bad.csv:2: column 5: detail code"},
    {"C,1s,C,284.80,AB5", "bad.csv:2: column 5: detail code"},
    {"C,1s,C,284.80,A-", "bad.csv:2: column 5: detail code"},
    {"C,1s,C,284.80", "bad.csv:2: missing column"},
    {"C,1s,C,284.80,0,extra", "bad.csv:2: extra column"},
    {"C,1s,\"Fe\nO\",284.80,0", "bad.csv:2: quoted field not closed"},
    {"C,1s,Fe\rO,284.80,0", "bad.csv:2: column 3: contains a line break"},
    {std::string("C,1s,Fe\0O,284.80,0", 18), "bad.csv:2: column 3: contains a NUL byte"},
};

TEST(Pack, EachBadRowIsNamedAndNothingIsWritten)
{
    for (const BadRowCase& c : BAD_ROWS) {
        SCOPED_TRACE(c.message);
        WriteText("bad.csv", std::string(HEADER) + c.row + "\nC,1s,C,284.80,0\n");
        remove("bad.bin");
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "bad.csv", "bad.bin"});
        EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
        EXPECT_NE(pack.err.find(c.message), std::string::npos) << pack.err;
        EXPECT_FALSE(FileExists("bad.bin"));
    }
}

TEST(Pack, TooLongTextsAreRejected)
{
    std::string longest(254, 'x');
    WriteText("long.csv", std::string(HEADER) + "C," + longest + "," + longest + ",1.00,0\n" +
                              "C,1s," + longest + "x,1.00,0\n");
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "long.csv", "long.bin"});
    EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(pack.err.find("long.csv:3: column 3: longer than 254 bytes (255)"),
              std::string::npos)
        << pack.err;
    EXPECT_EQ(pack.err.find("long.csv:2"), std::string::npos) << pack.err;
}

TEST(Pack, EveryBadRowIsReportedUpToACap)
{
    std::string csv = HEADER;
    for (int i = 0; i < 30; i++)
        csv += "C,1s,C,bad,0\n";
    WriteText("many.csv", csv);
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "many.csv", "many.bin"});
    EXPECT_NE(pack.err.find("many.csv:2: column 4"), std::string::npos);
    EXPECT_NE(pack.err.find("many.csv:21: column 4"), std::string::npos);
    EXPECT_EQ(pack.err.find("many.csv:22: column 4"), std::string::npos);
    EXPECT_NE(pack.err.find("10 more problems not shown"), std::string::npos) << pack.err;
}

TEST(Pack, FailedPackLeavesAnExistingOutputUntouched)
{
    WriteText("good.csv", std::string(HEADER) + "C,1s,C,284.80,0\n");
    ASSERT_EQ(RunTool(RunPack, {"vantelix-pack", "good.csv", "kept.bin"}).status, EXIT_TOOL_OK);
    std::vector<unsigned char> before = ReadBytes("kept.bin");
    WriteText("broken.csv", std::string(HEADER) + "C,1s,C,284.80,0\nC,1s\n");
    EXPECT_EQ(RunTool(RunPack, {"vantelix-pack", "broken.csv", "kept.bin"}).status,
              EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(ReadBytes("kept.bin"), before);
}

TEST(Pack, WrongHeaderAndUsage)
{
    WriteText("noheader.csv", "C,1s,C,284.80,0\n");
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "noheader.csv", "x.bin"});
    EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(pack.err.find("noheader.csv:1: the first row must be the header"),
              std::string::npos);
    EXPECT_EQ(RunTool(RunPack, {"vantelix-pack", "missing.csv", "x.bin"}).status,
              EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(RunTool(RunPack, {"vantelix-pack", "only-one"}).status, EXIT_TOOL_USAGE);
    ToolRun help = RunTool(RunPack, {"vantelix-pack", "--help"});
    EXPECT_EQ(help.status, EXIT_TOOL_OK);
    EXPECT_NE(help.out.find("usage: vantelix-pack"), std::string::npos);
}

TEST(DumpCheck, RejectsEachBrokenFileWithItsReason)
{
    for (const CorpusEntry& entry : LoadCorpus()) {
        SCOPED_TRACE(entry.file);
        ToolRun check = RunTool(RunDump, {"vantelix-dump", "--check", entry.file});
        EXPECT_EQ(check.status, EXIT_TOOL_BAD_DATA);
        EXPECT_NE(check.err.find(DescribeDatabaseStatus(entry.expected)), std::string::npos)
            << check.err;
    }
    ToolRun truncated = RunTool(RunDump, {"vantelix-dump", "--check", "corpus/count_one_too_large.bin"});
    EXPECT_NE(truncated.err.find("(record 1 at byte offset 33)"), std::string::npos)
        << truncated.err;
}

TEST(DumpCheck, ValidFileAndUsage)
{
    ToolRun check = RunTool(RunDump, {"vantelix-dump", "--check", "elements.bin"});
    EXPECT_EQ(check.status, EXIT_TOOL_OK);
    EXPECT_EQ(RunTool(RunDump, {"vantelix-dump", "--bogus", "elements.bin"}).status, EXIT_TOOL_USAGE);
    EXPECT_EQ(RunTool(RunDump, {"vantelix-dump"}).status, EXIT_TOOL_USAGE);
    EXPECT_EQ(RunTool(RunDump, {"vantelix-dump", "missing.bin"}).status, EXIT_TOOL_BAD_DATA);
}

// A full disk or a closed descriptor: the tool says so and fails, whatever it
// was printing. The output here is a file opened for reading only.
TEST(ToolOutput, AFailedWriteIsStatusOneWithTheReason)
{
    WriteText("readonly.txt", "");
    struct WriteCase {
        ToolFunction tool;
        std::vector<std::string> args;
    } cases[] = {
        {RunDump, {"vantelix-dump", "elements.bin"}},
        {RunGenerate, {"vantelix-gen", "1000"}},
        {RunDump, {"vantelix-dump", "--help"}},
    };
    ASSERT_EQ(RunTool(RunPack, {"vantelix-pack", "elements.csv", "elements.bin"}).status,
              EXIT_TOOL_OK);
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        FILE* out = fopen("readonly.txt", "rb");
        ASSERT_NE(out, nullptr);
        std::vector<std::string> args = c.args;
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        FILE* err = fopen("write-error.txt", "w+b");
        ASSERT_NE(err, nullptr);
        int status = c.tool((int)argv.size(), argv.data(), out, err);
        rewind(err);
        char message[256] = "";
        size_t got = fread(message, 1, sizeof message - 1, err);
        message[got] = '\0';
        fclose(err);
        fclose(out);
        EXPECT_EQ(status, EXIT_TOOL_BAD_DATA);
        EXPECT_NE(std::string(message).find("cannot write the output"), std::string::npos)
            << message;
    }
}

TEST(Generate, SeedAndCountMustBeWholeNumbers)
{
    for (const char* seed : {"abc", "", "-1", "1e3", " 5", "18446744073709551616"}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(RunTool(RunGenerate, {"vantelix-gen", "--seed", seed, "5"}).status,
                  EXIT_TOOL_USAGE);
    }
    for (const char* count : {"-1", "4294967296", "5x", ""}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(RunTool(RunGenerate, {"vantelix-gen", count}).status, EXIT_TOOL_USAGE);
    }
    EXPECT_EQ(RunTool(RunGenerate, {"vantelix-gen", "--seed", "18446744073709551615", "2"}).status,
              EXIT_TOOL_OK);
}
