// vantelix-pack, vantelix-dump and vantelix-gen, run in-process.
#include <gtest/gtest.h>

#include <ctype.h>
#include <math.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "commands.h"
#include "dump.h"
#include "pack.h"
#include "csv_records.h"
#include "corpus_list.h"
#include "database.h"
#include "fixture_image.h"
#include "find.h"
#include "generate.h"
#include "tool_run.h"

namespace
{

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

} // namespace

TEST(PackDump, DemonstrationTableRoundTripsExactly)
{
    EXPECT_EQ(PackThenDump("elements.csv", "elements.bin"), ReadText("elements.csv"));
}

TEST(PackDump, GeneratedTableRoundTripsExactly)
{
    FILE* csv = fopen("generated.csv", "wb");
    ASSERT_NE(csv, nullptr);
    GenerateTableCsv(csv, 7, 33000);
    ASSERT_EQ(fclose(csv), 0);
    std::string text = ReadText("generated.csv");
    EXPECT_EQ(PackThenDump("generated.csv", "generated.bin"), text);
    // The table exercises quoting, every detail-code form and long formulas.
    EXPECT_NE(text.find("\"\""), std::string::npos);
    EXPECT_NE(text.find(",A-"), std::string::npos);
    EXPECT_NE(text.find("\xC2\xB7"), std::string::npos);
}

TEST(PackDump, QuotedFieldsAndUtf8TextSurvive)
{
    std::string csv = std::string(HEADER) +
                      "Fe,2p3/2,\"Fe(CO)5, \"\"liquid\"\"\",710.80,A-12\n"
                      "C,1s,\xCE\xB1-Fe\xE2\x82\x82O\xE2\x82\x83 \xC3\xA9,284.80,B7\n"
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
    const char* message; // expected within the error output
    size_t problems = 1; // lines of problems it gives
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
    // The line break ends the row: its rest is a second bad row.
    {"C,1s,\"Fe\nO\",284.80,0", "bad.csv:2: column 3: quoted field not closed", 2},
    {"C,1s,\"Fe\"O,284.80,0", "bad.csv:2: column 3: text after the closing quote"},
    {"C,1s,a\"\",284.80,0", "bad.csv:2: column 3: a quote inside an unquoted field"},
    {"C,1s, \"Fe\",284.80,0", "bad.csv:2: column 3: a quote inside an unquoted field"},
    {"C,\"1s\",C,\"284.80\",0,", "bad.csv:2: extra column: a row has 5 columns, this one 6"},
    {"C,1s,C\xE9,284.80,0",
     "bad.csv:2: column 3: not valid UTF-8 (for a Windows-1252 file, use --encoding cp1252)"},
    {"C,2p\xC0\xAF,C,284.80,0", "bad.csv:2: column 2: not valid UTF-8"},
    {"C,1s,C,\"284,80\",0", "bad.csv:2: column 4: energy"},
    {"C;1s;C;284,80;0", "bad.csv:2: missing column"},
    {std::string(CSV_MAX_ROW_BYTES + 1, 'x'), "bad.csv:2: row longer than 65536 bytes"},
    {"C,1s,Fe\rO,284.80,0", "bad.csv:2: column 3: contains a line break"},
    // A lone CR between rows of an LF file: once "extra column, this one 9".
    {"C,1s,C,284.80,0\rO,1s,O,531.00,0",
     "bad.csv:2: column 5: contains a line break (the file mixes CR and LF line ends)"},
    {std::string("C,1s,Fe\0O,284.80,0", 18), "bad.csv:2: column 3: contains a NUL byte"},
    {std::string("C,1s,Fe,284.80\0,0", 17), "bad.csv:2: column 4: contains a NUL byte"},
};

size_t CountLines(const std::string& text)
{
    return (size_t)std::count(text.begin(), text.end(), '\n');
}

TEST(Pack, EachBadRowIsNamedAndNothingIsWritten)
{
    for (const BadRowCase& c : BAD_ROWS) {
        SCOPED_TRACE(c.message);
        WriteText("bad.csv", std::string(HEADER) + c.row + "\nC,1s,C,284.80,0\n");
        remove("bad.bin");
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "bad.csv", "bad.bin"});
        EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
        EXPECT_NE(pack.err.find(c.message), std::string::npos) << pack.err;
        // One problem and "nothing written": no second, spurious problem.
        EXPECT_EQ(CountLines(pack.err), c.problems + 1) << pack.err;
        EXPECT_FALSE(FileExists("bad.bin"));
    }
}

// Files whose first line sets CR LF or CR line ends, with the other kind
// inside a later row.
TEST(Pack, MixedLineEndsAreNamedAsSuch)
{
    for (const char* csv : {
             "element,line,formula,energy_eV,detail_code\r\nC,1s,C,284.80,0\rO,1s,O,531.00,0\r\n",
             "element,line,formula,energy_eV,detail_code\rC,1s,C,284.80,0\nO,1s,O,531.00,0\r",
         }) {
        SCOPED_TRACE(csv);
        WriteText("mixed.csv", csv);
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "mixed.csv", "mixed.bin"});
        EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
        EXPECT_EQ(pack.err, "mixed.csv:2: column 5: contains a line break (the file mixes CR and "
                            "LF line ends)\nmixed.csv: nothing written\n");
        EXPECT_FALSE(FileExists("mixed.bin"));
    }
}

TEST(Pack, TooLongTextsAreRejected)
{
    std::string longest(254, 'x');
    WriteText("long.csv", std::string(HEADER) + "C," + longest + "," + longest + ",1.00,0\n" +
                              "C,1s," + longest + "x,1.00,0\n");
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "long.csv", "long.bin"});
    EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(pack.err.find("long.csv:3: column 3: longer than 254 bytes (255)"), std::string::npos)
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
    EXPECT_NE(pack.err.find("noheader.csv:1: the first row must be the header"), std::string::npos);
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
        EXPECT_EQ(check.err.find(" (record ") != std::string::npos,
                  IsDatabaseStatusAtRecord(entry.expected))
            << check.err;
    }
    ToolRun truncated =
        RunTool(RunDump, {"vantelix-dump", "--check", "corpus/count_one_too_large.bin"});
    EXPECT_NE(truncated.err.find("(record 1 at byte offset 33)"), std::string::npos)
        << truncated.err;
}

TEST(DumpCheck, ValidFileAndUsage)
{
    ToolRun check = RunTool(RunDump, {"vantelix-dump", "--check", "elements.bin"});
    EXPECT_EQ(check.status, EXIT_TOOL_OK);
    EXPECT_EQ(RunTool(RunDump, {"vantelix-dump", "--bogus", "elements.bin"}).status,
              EXIT_TOOL_USAGE);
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

#ifdef __GLIBC__
// A stream whose every write fails with one error, counting the attempts.
struct FailingStream {
    int error;
    int attempts;
};

ssize_t FailWrite(void* cookie, const char*, size_t)
{
    FailingStream* stream = (FailingStream*)cookie;
    stream->attempts++;
    errno = stream->error;
    return -1;
}

// Without SIGPIPE (ignored, or on Windows) a reader that went away is only a
// failed write: a tool must stop there, not go on producing the whole table,
// and still end quietly; a full disk is status 1 with its reason.
TEST(ToolOutput, AFailedWriteStopsTheOutput)
{
    FILE* csv = fopen("stop.csv", "wb");
    ASSERT_NE(csv, nullptr);
    GenerateTableCsv(csv, 5, 20000);
    ASSERT_EQ(fclose(csv), 0);
    ASSERT_EQ(RunTool(RunPack, {"vantelix-pack", "stop.csv", "stop.bin"}).status, EXIT_TOOL_OK);
    struct StopCase {
        std::vector<std::string> args;
        int error;
        int status;
        std::string message;
    } cases[] = {
        {{"vantelix-gen", "100000"},
         ENOSPC,
         EXIT_TOOL_BAD_DATA,
         "vantelix-gen: cannot write the output: No space left on device\n"},
        {{"vantelix-dump", "stop.bin"},
         ENOSPC,
         EXIT_TOOL_BAD_DATA,
         "vantelix-dump: cannot write the output: No space left on device\n"},
        {{"vantelix-gen", "100000"}, EPIPE, EXIT_TOOL_OK, ""},
        {{"vantelix-dump", "stop.bin"}, EPIPE, EXIT_TOOL_OK, ""},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + strerror(c.error));
        FailingStream stream = {c.error, 0};
        cookie_io_functions_t functions = {NULL, FailWrite, NULL, NULL};
        FILE* out = fopencookie(&stream, "w", functions);
        ASSERT_NE(out, nullptr);
        FILE* err = fopen("stop-error.txt", "w+b");
        ASSERT_NE(err, nullptr);
        std::vector<std::string> args = c.args;
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        ToolFunction tool = c.args[0] == "vantelix-gen" ? RunGenerate : RunDump;
        int status = tool((int)argv.size(), argv.data(), out, err);
        fclose(out);
        fclose(err);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(ReadText("stop-error.txt"), c.message);
        // One buffer's write, and the final flush's retry: the table stops.
        EXPECT_LE(stream.attempts, 3);
    }
}
#endif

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

// Forms of CSV that people's editors and spreadsheets write: each packs to
// the records of the plain UTF-8 form.
TEST(Pack, AcceptsTheFormsEditorsAndSpreadsheetsWrite)
{
    const std::string expected =
        std::string(HEADER) + "C,1s,C,284.80,0\nFe,2p3/2,\xC3\xA9,710.80,A-7\n";
    struct FormCase {
        const char* name;
        std::string csv;
        std::vector<std::string> options;
    } cases[] = {
        {"plain", expected, {}},
        {"byte-order mark", "\xEF\xBB\xBF" + expected, {}},
        {"CR LF line ends",
         "element,line,formula,energy_eV,detail_code\r\nC,1s,C,284.80,0\r\nFe,2p3/"
         "2,\xC3\xA9,710.80,A-7\r\n",
         {}},
        {"CR line ends (old Mac)",
         "element,line,formula,energy_eV,detail_code\rC,1s,C,284.80,0\rFe,2p3/"
         "2,\xC3\xA9,710.80,A-7\r",
         {}},
        {"blank lines and no final line end",
         std::string(HEADER) + "\nC,1s,C,284.80,0\n\n\nFe,2p3/2,\xC3\xA9,710.80,A-7",
         {}},
        {"semicolons with decimal commas",
         "element;line;formula;energy_eV;detail_code\nC;1s;C;284,80;0\nFe;2p3/"
         "2;\xC3\xA9;710.8;A-7\n",
         {}},
        {"Windows-1252",
         std::string(HEADER) + "C,1s,C,284.80,0\nFe,2p3/2,\xE9,710.80,A-7\n",
         {"--encoding", "cp1252"}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText("form.csv", c.csv);
        std::vector<std::string> args = {"vantelix-pack"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("form.csv");
        args.push_back("form.bin");
        ToolRun pack = RunTool(RunPack, args);
        ASSERT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
        EXPECT_EQ(RunTool(RunDump, {"vantelix-dump", "form.bin"}).out, expected);
    }
}

TEST(Pack, Cp1252ConvertsEveryByteToItsCharacter)
{
    // The euro sign, curly quotes and the trade mark sign live in 0x80-0x9F.
    EXPECT_EQ(ConvertCp1252ToUtf8("\x80\x93\x99\xB1\xC5", 5),
              "\xE2\x82\xAC\xE2\x80\x9C\xE2\x84\xA2\xC2\xB1\xC3\x85");
}

TEST(Dump, ByteOrderMarkAndSemicolonFormsPackBackToTheSameFile)
{
    ASSERT_EQ(RunTool(RunPack, {"vantelix-pack", "elements.csv", "elements.bin"}).status,
              EXIT_TOOL_OK);
    struct DumpForm {
        const char* option;
        const char* starts;
    } forms[] = {
        {"--bom", "\xEF\xBB\xBF"
                  "element,line,formula,energy_eV,detail_code\nLi,1s,Li,54.70,0\n"},
        {"--semicolon", "element;line;formula;energy_eV;detail_code\nLi;1s;Li;54,70;0\n"},
    };
    for (const DumpForm& form : forms) {
        SCOPED_TRACE(form.option);
        ToolRun dump = RunTool(RunDump, {"vantelix-dump", form.option, "elements.bin"});
        ASSERT_EQ(dump.status, EXIT_TOOL_OK);
        EXPECT_EQ(dump.out.compare(0, strlen(form.starts), form.starts), 0)
            << dump.out.substr(0, 80);
        WriteText("dumped.csv", dump.out);
        ASSERT_EQ(RunTool(RunPack, {"vantelix-pack", "dumped.csv", "again.bin"}).status,
                  EXIT_TOOL_OK);
        EXPECT_EQ(ReadBytes("again.bin"), ReadBytes("elements.bin"));
    }
}

// A line of 17 MiB once made the reader retry it forever.
TEST(Pack, HugeLinesAreRefusedAndReadingGoesOn)
{
    std::string huge(17 << 20, 'x');
    WriteText("huge-row.csv", std::string(HEADER) + huge + "\nC,1s\n");
    ToolRun row = RunTool(RunPack, {"vantelix-pack", "huge-row.csv", "huge.bin"});
    EXPECT_EQ(row.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(row.err.find("huge-row.csv:2: row longer than 65536 bytes"), std::string::npos);
    EXPECT_NE(row.err.find("huge-row.csv:3: missing column"), std::string::npos) << row.err;

    WriteText("huge-header.csv", huge + "\n");
    ToolRun header = RunTool(RunPack, {"vantelix-pack", "huge-header.csv", "huge.bin"});
    EXPECT_EQ(header.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(header.err.find("huge-header.csv:1: the first row must be the header"), 0u)
        << header.err.substr(0, 200);
    EXPECT_FALSE(FileExists("huge.bin"));
}

TEST(Pack, RefusesToWriteOverItsInput)
{
    std::string csv = std::string(HEADER) + "C,1s,C,284.80,0\n";
    WriteText("self.csv", csv);
    for (const char* output : {"self.csv", "./self.csv"}) {
        SCOPED_TRACE(output);
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "self.csv", output});
        EXPECT_EQ(pack.status, EXIT_TOOL_USAGE);
        EXPECT_NE(pack.err.find("the output is the input"), std::string::npos) << pack.err;
        EXPECT_EQ(ReadText("self.csv"), csv);
    }
}

// What is not a regular file is refused from what it is, before any byte is
// read: a folder once asked for an 8 EiB buffer.
TEST(ToolInput, AFolderIsRefusedByEveryTool)
{
    MakeTestFolder("a-folder.csv");
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "a-folder.csv", "out.bin"});
    EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(pack.err, "vantelix-pack: a-folder.csv: not a regular file (a directory, a pipe or "
                        "a device)\n");
    ToolRun dump = RunTool(RunDump, {"vantelix-dump", "a-folder.csv"});
    EXPECT_EQ(dump.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(dump.err.find("not a regular file"), std::string::npos) << dump.err;
    ToolRun packInto = RunTool(RunPack, {"vantelix-pack", "elements.csv", "a-folder.csv"});
    EXPECT_EQ(packInto.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(packInto.err.find("cannot write the file"), std::string::npos) << packInto.err;
}

// Pack watches the interrupts only while its temporary file exists, and a
// signal its caller ignores (nohup, a background job) stays ignored: it once
// set every one to the default, so a hangup ended a pack started by nohup.
TEST(PackOutput, LeavesTheCallersSignalHandlingAsItWas)
{
    const int signals[] = {
        SIGINT,
        SIGTERM,
#ifndef _WIN32
        SIGHUP,
        SIGXFSZ,
#endif
    };
    for (int signalNumber : signals) {
        SCOPED_TRACE(signalNumber);
        void (*previous)(int) = signal(signalNumber, SIG_IGN);
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", "signals.bin"});
        void (*after)(int) = signal(signalNumber, previous);
        EXPECT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
        EXPECT_TRUE(after == SIG_IGN);
    }
    remove("signals.bin");
}

#ifndef _WIN32
// Named pipes, sparse giants, devices and permissions exist as such on POSIX
// systems only.
TEST(ToolInput, AFifoIsRefusedAtOnceInsteadOfWaitingForAWriter)
{
    remove("a-fifo");
    ASSERT_EQ(mkfifo("a-fifo", 0600), 0) << strerror(errno);
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "a-fifo", "out.bin"});
    EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(pack.err.find("not a regular file"), std::string::npos) << pack.err;
    ToolRun dump = RunTool(RunDump, {"vantelix-dump", "--check", "a-fifo"});
    EXPECT_EQ(dump.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(dump.err.find("not a regular file"), std::string::npos) << dump.err;
    remove("a-fifo");
}

TEST(ToolInput, FilesOver4GiBAreRefusedFromTheirSize)
{
    // Sparse files: nothing is written to the disk, and nothing may be read.
    for (off_t size : {(off_t)5 << 30, (off_t)2 << 40}) {
        SCOPED_TRACE(std::to_string((long long)size));
        WriteText("giant.bin", "");
        if (truncate("giant.bin", size) != 0)
            continue; // the file system cannot hold a file this large
        ToolRun dump = RunTool(RunDump, {"vantelix-dump", "--check", "giant.bin"});
        EXPECT_EQ(dump.status, EXIT_TOOL_BAD_DATA);
        EXPECT_NE(dump.err.find("the file is larger than 4 GiB"), std::string::npos) << dump.err;
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "giant.bin", "out.bin"});
        EXPECT_EQ(pack.err, "vantelix-pack: giant.bin: larger than 4 GiB\n");
    }
    remove("giant.bin");
}

// Past a file-size limit (ulimit -f) the write fails like a full disk; the
// limit's signal once ended pack and left its temporary file behind.
TEST(PackOutput, AFileSizeLimitIsAWriteErrorThatLeavesNothingBehind)
{
    FILE* csv = fopen("limit.csv", "wb");
    ASSERT_NE(csv, nullptr);
    GenerateTableCsv(csv, 9, 20000);
    ASSERT_EQ(fclose(csv), 0);
    MakeTestFolder("limit-output");
    WriteText("limit-output/table.bin", "old");
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    struct rlimit lowered = limit;
    lowered.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "limit.csv", "limit-output/table.bin"});
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(pack.err, "vantelix-pack: limit-output/table.bin: cannot write the file: " +
                            std::string(strerror(EFBIG)) + "\n");
    EXPECT_EQ(ReadText("limit-output/table.bin"), "old");
    remove("limit-output/table.bin");
    RemoveTestFolder("limit-output"); // fails, and the test too, if a temporary was left
    struct stat info;
    EXPECT_NE(stat("limit-output", &info), 0) << "a file was left in limit-output";
}

TEST(PackOutput, KeepsPermissionsLeavesNoTemporaryAndNeverReplacesADevice)
{
    MakeTestFolder("pack-output");
    WriteText("pack-output/table.bin", "old");
    ASSERT_EQ(chmod("pack-output/table.bin", 0640), 0);
    ASSERT_EQ(RunTool(RunPack, {"vantelix-pack", "elements.csv", "pack-output/table.bin"}).status,
              EXIT_TOOL_OK);
    struct stat info;
    ASSERT_EQ(stat("pack-output/table.bin", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The old predictable temporary name is a trap no more: a link there is untouched.
    std::string oldTemporary = "pack-output/table.bin.tmp" + std::to_string(getpid());
    ASSERT_EQ(symlink("victim", oldTemporary.c_str()), 0);
    WriteText("pack-output/victim", "keep");
    EXPECT_EQ(RunTool(RunPack, {"vantelix-pack", "elements.csv", "pack-output/table.bin"}).status,
              EXIT_TOOL_OK);
    EXPECT_EQ(ReadText("pack-output/victim"), "keep");
    remove(oldTemporary.c_str());
    remove("pack-output/victim");
    remove("pack-output/table.bin");
    RemoveTestFolder("pack-output"); // fails, and the test too, if a temporary was left
    EXPECT_NE(stat("pack-output", &info), 0) << "a file was left in pack-output";

    ToolRun device = RunTool(RunPack, {"vantelix-pack", "elements.csv", "/dev/null"});
    EXPECT_EQ(device.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(device.err.find("not a regular file"), std::string::npos) << device.err;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // A link to a folder or a device stands for it: refused, the link kept.
    MakeTestFolder("linked-folder");
    for (const char* target : {"linked-folder", "/dev/null"}) {
        SCOPED_TRACE(target);
        remove("link.bin");
        ASSERT_EQ(symlink(target, "link.bin"), 0);
        ToolRun link = RunTool(RunPack, {"vantelix-pack", "elements.csv", "link.bin"});
        EXPECT_EQ(link.status, EXIT_TOOL_BAD_DATA);
        EXPECT_NE(link.err.find("not a regular file"), std::string::npos) << link.err;
        ASSERT_EQ(lstat("link.bin", &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
    remove("link.bin");
    RemoveTestFolder("linked-folder");
}
#endif

// The one rule by which every message shows a name or an argument: one line,
// and nothing in it that acts on the terminal.
TEST(ToolMessages, EscapeForMessageShowsControlsAndBadBytes)
{
    struct EscapeCase {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain.csv", "plain.csv"},
        {"two\nlines.csv", "two\\nlines.csv"},
        {"cr\r tab\t", "cr\\r tab\\t"},
        {"\x1b[2Jcleared", "\\x1B[2Jcleared"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7F"},
        // A C1 control is valid UTF-8, and 0x9B starts a sequence on some terminals.
        {"\xC2\x9B"
         "31m",
         "\\u009B31m"},
        {"\xE2\x80\xAE"
         "fdp.exe",
         "\\u202Efdp.exe"},
        {"\xE2\x80\xA8"
         "split",
         "\\u2028split"},
        {"caf\xC3\xA9 \xCE\xB1-S\xE2\x82\x88", "caf\xC3\xA9 \xCE\xB1-S\xE2\x82\x88"},
        {"latin\xE9.csv", "latin\\xE9.csv"},
        {"cut\xE2\x82", "cut\\xE2\\x82"},
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"C:\\data\\x.bin", "C:\\data\\x.bin"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(EscapeForMessage(c.text), c.shown);
    }
}

// Numbers are written whole and finite: a 32-byte buffer cut a ratio of
// 10^100 to 31 digits of 10^30, and an overflow printed "inf". What rounds
// to zero reads 0.
TEST(ToolMessages, NumbersAreWrittenWholeAndFinite)
{
    struct NumberCase {
        double value;
        int decimals;
        const char* shown;
    } cases[] = {
        {123.456, 2, "123.46"},
        {-0.004, 2, "0.00"}, // the survey's headline read "1200.00 to -0.00 eV"
        {-0.0, 1, "0.0"},
        {-0.05, 1, "-0.1"},
        {999999999999999.0, 1, "999999999999999.0"},
        {1e15, 2, "1.00e+15"},
        {1e100, 2, "1.00e+100"},
        {-1e300, 1, "-1.0e+300"},
        {HUGE_VAL, 2, "1.80e+308"},
        {-HUGE_VAL, 2, "-1.80e+308"},
        {NAN, 2, "0.00"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(FormatNumber(c.value, c.decimals), c.shown);
    }
}

// A name with a line break or an escape sequence, given to each tool: the
// refusal is still one line, with the name escaped.
TEST(ToolMessages, EveryToolShowsAHostileNameOnOneLine)
{
    const std::string name = "no\nsuch\x1b[2J.csv";
    const std::string shown = "no\\nsuch\\x1B[2J.csv";
    struct NameCase {
        ToolFunction tool;
        std::vector<std::string> args;
    } cases[] = {
        {RunPack, {"vantelix-pack", name, "out.bin"}},
        {RunPack, {"vantelix-pack", "elements.csv", "no-such-folder/" + name}},
        {RunDump, {"vantelix-dump", name}},
        {RunDump, {"vantelix-dump", "--check", name}},
        {RunGenerate, {"vantelix-gen", "--seed", name, "5"}},
        {RunGenerate, {"vantelix-gen", name}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        ToolRun run = RunTool(c.tool, c.args);
        EXPECT_NE(run.status, EXIT_TOOL_OK);
        EXPECT_EQ(CountLines(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find(shown), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    }
}

// A count or a seed out of range is named with the reason, not only the usage.
TEST(Generate, ABadCountOrSeedSaysWhy)
{
    struct ReasonCase {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"vantelix-gen", "4294967296"},
         "vantelix-gen: COUNT must be a whole number from 0 to 4294967295, not 4294967296"},
        {{"vantelix-gen", "--seed", "-1", "5"},
         "vantelix-gen: --seed must be a whole number from 0 to 18446744073709551615, not -1"},
        {{"vantelix-gen", "5", "6"}, "vantelix-gen: one COUNT only; 6 is one too many"},
        {{"vantelix-gen", "--sed", "5"}, "vantelix-gen: unknown option --sed"},
        {{"vantelix-gen", "5", "--seed"}, "vantelix-gen: --seed needs a number"},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ToolRun run = RunTool(RunGenerate, c.args);
        EXPECT_EQ(run.status, EXIT_TOOL_USAGE);
        EXPECT_EQ(run.err, std::string(c.reason) + " (see --help)\n");
    }
}

// The packer reads its text in pieces of whatever size a read gives: every
// split of a text must pack to the same bytes and the same problems as the
// whole, whatever line ends, marks and long lines it holds.
TEST(Pack, EverySplitOfTheTextPacksTheSame)
{
    const std::string row = "C,1s,\"C, \"\"x\"\"\",284.80,A-7";
    const std::string lines[] = {
        std::string(HEADER) + row + "\nO,1s,O,531.00,0\n",
        "\xEF\xBB\xBF" + std::string(HEADER) + row + "\n",
        "element,line,formula,energy_eV,detail_code\r\n" + row + "\r\n\r\nO,1s,O,531,0",
        "element,line,formula,energy_eV,detail_code\r" + row + "\rO,1s,O,531,0\r",
        "element,line,formula,energy_eV,detail_code\r",
        "element;line;formula;energy_eV;detail_code\nC;1s;C;284,80;0\n",
        std::string(HEADER) + std::string(CSV_MAX_ROW_BYTES + 5, 'x') + "\n" + row + "\nC,1s\n",
        std::string(HEADER) + std::string(CSV_MAX_ROW_BYTES, 'y') + "\r\n" + row,
        std::string(CSV_MAX_ROW_BYTES + 10, 'h'),
        std::string(HEADER) + "C,1s,C,284.80,0\rO,1s,O,531.00,0\n",
        "",
        "\r\n",
    };
    for (CsvEncoding encoding : {CSV_ENCODING_UTF8, CSV_ENCODING_CP1252}) {
        for (const std::string& text : lines) {
            SCOPED_TRACE(text.substr(0, 60));
            std::vector<unsigned char> whole;
            std::vector<CsvProblem> wholeProblems;
            size_t wholeCount = 0;
            bool packed = PackCsvText(text.data(), text.size(), encoding, &whole, &wholeProblems,
                                      &wholeCount);
            for (size_t piece : {1, 2, 3, 7, 4096}) {
                SCOPED_TRACE(piece);
                CsvPacker packer;
                StartCsvPacker(&packer, encoding);
                for (size_t at = 0; at < text.size(); at += piece)
                    if (!FeedCsvPacker(&packer, text.data() + at,
                                       std::min(piece, text.size() - at)))
                        break;
                EXPECT_EQ(FinishCsvPacker(&packer), packed);
                std::vector<unsigned char> image;
                for (const CsvImageBlock& block : packer.image.blocks)
                    image.insert(image.end(), block.bytes.get(), block.bytes.get() + block.used);
                if (packed) {
                    EXPECT_EQ(image, whole);
                }
                ASSERT_EQ(packer.problemCount, wholeCount);
                for (size_t i = 0; i < wholeProblems.size(); i++) {
                    EXPECT_EQ(packer.problems[i].line, wholeProblems[i].line);
                    EXPECT_EQ(packer.problems[i].column, wholeProblems[i].column);
                    EXPECT_EQ(packer.problems[i].message, wholeProblems[i].message);
                }
            }
        }
    }
}

// A data file that would pass its limit (4 GiB; lowered here) is refused at
// the row that passes it, by its line, and the rest of the text is not read.
TEST(Pack, ADataFilePastItsLimitIsRefusedAtTheRowThatPassesIt)
{
    std::string text = HEADER;
    for (int i = 0; i < 100; i++)
        text += "C,1s,C,284.80,0\n"; // 17 bytes a record
    CsvPacker packer;
    StartCsvPacker(&packer, CSV_ENCODING_UTF8);
    packer.sizeLimit = DATABASE_HEADER_SIZE + 10 * 17;
    EXPECT_FALSE(FeedCsvPacker(&packer, text.data(), text.size()));
    EXPECT_FALSE(FinishCsvPacker(&packer));
    ASSERT_EQ(packer.problemCount, 1u);
    EXPECT_EQ(packer.problems[0].line, 12u); // the header, then ten records that fit
    EXPECT_EQ(packer.problems[0].message, "the data file would be larger than 4 GiB with this row");
    EXPECT_LE(packer.image.size, packer.sizeLimit);
}

// "-" reads the CSV from standard input; its problems name it.
TEST(Pack, ADashReadsStandardInput)
{
    std::string csv = ReadText("elements.csv");
    ToolRun piped = RunToolWithInput(RunPackWithInput, {"vantelix-pack", "-", "piped.bin"}, csv);
    ASSERT_EQ(piped.status, EXIT_TOOL_OK) << piped.err;
    ASSERT_EQ(RunTool(RunPack, {"vantelix-pack", "elements.csv", "named.bin"}).status,
              EXIT_TOOL_OK);
    EXPECT_EQ(ReadBytes("piped.bin"), ReadBytes("named.bin"));
    ToolRun both = RunToolWithInput(RunPackWithInput, {"vantelix-pack", "-", "-"}, csv);
    EXPECT_EQ(std::vector<unsigned char>(both.out.begin(), both.out.end()), ReadBytes("named.bin"));
    ToolRun bad = RunToolWithInput(RunPackWithInput, {"vantelix-pack", "-", "piped.bin"},
                                   std::string(HEADER) + "C,1s,C,bad,0\n");
    EXPECT_EQ(bad.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(bad.err.find("standard input:2: column 4: energy"), 0u) << bad.err;
    remove("piped.bin");
    remove("named.bin");
}

// A UTF-8 file read as Windows-1252 is named by its byte-order mark, not
// refused as a bad header.
TEST(Pack, AByteOrderMarkReadAsWindows1252IsNamed)
{
    WriteText("marked.csv", "\xEF\xBB\xBF" + std::string(HEADER) + "C,1s,C,284.80,0\n");
    ToolRun pack =
        RunTool(RunPack, {"vantelix-pack", "--encoding", "cp1252", "marked.csv", "marked.bin"});
    EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(pack.err, "marked.csv:1: the file starts with a UTF-8 byte-order mark, so it is "
                        "UTF-8: pack it without --encoding cp1252\nmarked.csv: nothing written\n");
    EXPECT_FALSE(FileExists("marked.bin"));
}

TEST(Pack, ABadArgumentSaysWhy)
{
    struct ReasonCase {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"vantelix-pack", "--encoding", "latin1", "a.csv", "a.bin"},
         "--encoding must be utf-8 or cp1252, not latin1"},
        {{"vantelix-pack", "a.csv", "a.bin", "--encoding"}, "--encoding needs utf-8 or cp1252"},
        {{"vantelix-pack", "--force", "a.csv", "a.bin"}, "unknown option --force"},
        {{"vantelix-pack", "a.csv"}, "OUTPUT.bin is missing"},
        {{"vantelix-pack", "a.csv", "a.bin", "b.bin"},
         "one INPUT and one OUTPUT only; b.bin is one too many"},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ToolRun pack = RunTool(RunPack, c.args);
        EXPECT_EQ(pack.status, EXIT_TOOL_USAGE);
        EXPECT_EQ(pack.err, "vantelix-pack: " + std::string(c.reason) + " (see --help)\n");
    }
    ToolRun bare = RunTool(RunPack, {"vantelix-pack"});
    EXPECT_EQ(bare.status, EXIT_TOOL_USAGE);
    EXPECT_EQ(bare.err.find("usage: vantelix-pack"), 0u);
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// Under a memory limit (ulimit -v) a table too large for it is refused with
// its reason, status 1, and nothing is written: it once ended in an abort
// from std::bad_alloc (status 134). The program runs as a process of its
// own, so that only it has the limit. (AddressSanitizer cannot start under
// such a limit.)
TEST(PackOutput, RunningOutOfMemoryIsARefusalNotAnAbort)
{
    FILE* csv = fopen("memory.csv", "wb");
    ASSERT_NE(csv, nullptr);
    GenerateTableCsv(csv, 3, 600000); // a data file of about 20 MB
    ASSERT_EQ(fclose(csv), 0);
    remove("memory.bin");
    const std::string limited = "ulimit -v 16000 && " VANTELIX_PACK_PROGRAM " ";
    int small = system((limited + "elements.csv memory.bin 2> memory-error.txt").c_str());
    ASSERT_TRUE(WIFEXITED(small));
    EXPECT_EQ(WEXITSTATUS(small), 0) << "the limit leaves room for a small table";
    std::vector<unsigned char> before = ReadBytes("memory.bin");
    int large = system((limited + "memory.csv memory.bin 2> memory-error.txt").c_str());
    ASSERT_TRUE(WIFEXITED(large));
    EXPECT_EQ(WEXITSTATUS(large), EXIT_TOOL_BAD_DATA);
    std::string message = ReadText("memory-error.txt");
    EXPECT_NE(message.find("not enough memory"), std::string::npos) << message;
    EXPECT_NE(message.find("nothing written"), std::string::npos) << message;
    EXPECT_EQ(ReadBytes("memory.bin"), before) << "the old output stays";
    for (const char* path : {"memory.csv", "memory.bin", "memory-error.txt"})
        remove(path);
}
#endif

// Records no walk reads (a count too small, bytes after the records) are
// allowed by the window's open rule; --check and the dump name them, by
// their byte offset, with status 1, instead of dropping them silently.
TEST(DumpCheck, BytesNoWalkReadsAreNamedWithTheirOffset)
{
    const std::vector<FixtureRecord> records = {{28420, 0, "C", "1s", "C"},
                                                {53100, 0, "O", "1s", "O"}};
    struct HiddenCase {
        const char* name;
        uint32_t count;
        size_t extra;
        const char* finding;
    } cases[] = {
        {"a count one too small", 1, 0,
         "vantelix-dump: hidden.bin: 17 unread bytes at byte offset 33, after the 1 record the "
         "header counts\n"},
        {"a count of zero", 0, 0,
         "vantelix-dump: hidden.bin: 34 unread bytes at byte offset 16, after the 0 records the "
         "header counts\n"},
        {"bytes after the last record", 2, 3,
         "vantelix-dump: hidden.bin: 3 unread bytes at byte offset 50, after the 2 records the "
         "header counts\n"},
    };
    for (const HiddenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> image = BuildImage(records);
        image.insert(image.end(), c.extra, 'x');
        image[DATABASE_COUNT_OFFSET] = (unsigned char)c.count;
        image[DATABASE_SIZE_OFFSET] = (unsigned char)image.size();
        ASSERT_TRUE(WriteBytes("hidden.bin", image));
        ToolRun check = RunTool(RunDump, {"vantelix-dump", "--check", "hidden.bin"});
        EXPECT_EQ(check.status, EXIT_TOOL_BAD_DATA);
        EXPECT_EQ(check.out, "");
        EXPECT_EQ(check.err, c.finding);
        ToolRun dump = RunTool(RunDump, {"vantelix-dump", "hidden.bin"});
        EXPECT_EQ(dump.status, EXIT_TOOL_BAD_DATA);
        EXPECT_EQ(CountLines(dump.out), 1u + c.count) << "the counted records are dumped";
        EXPECT_EQ(dump.err, c.finding);
        // vantelix-find answers from the counted records and says the same.
        ToolRun find = RunToolWithInput(
            RunFind, {"vantelix-find", "284.2", "--data", "hidden.bin", "--format", "csv"}, "");
        EXPECT_EQ(find.status, EXIT_TOOL_BAD_DATA);
        EXPECT_EQ(find.err,
                  "vantelix-find" + std::string(c.finding).substr(strlen("vantelix-dump")));
        EXPECT_EQ(CountLines(find.out), 1u + (c.count > 0)) << find.out;
    }
    remove("hidden.bin");
}

// A record the data file allows but no CSV row gives back is left out of
// the dump, named by its number, offset and reason, with status 1; the rest
// of the dump packs back to exactly those other records.
TEST(Dump, ARecordWithNoCsvFormIsLeftOutAndNamed)
{
    const FixtureRecord good = {28420, ((uint32_t)'A' << 24) | 0x80000000u | 7, "C", "1s",
                                "C, \"q\""};
    struct FormlessCase {
        FixtureRecord record;
        std::string reason;
    } cases[] = {
        // Written 542, it once packed back as the number 542.
        {{1, ((uint32_t)'5' << 24) | 42, "C", "1s", "C"},
         "its detail code 542 has a prefix, '5', that is not a letter"},
        {{1, ((uint32_t)',' << 24) | 42, "C", "1s", "C"},
         "its detail code ,42 has a prefix, ',', that is not a letter"},
        {{1, ((uint32_t)' ' << 24) | 0x80000000u | 4, "C", "1s", "C"},
         "its detail code  -4 has a prefix, ' ', that is not a letter"},
        {{1, ((uint32_t)'-' << 24) | 0x80000000u | 4, "C", "1s", "C"},
         "its detail code --4 has a prefix, '-', that is not a letter"},
        {{1, 0x80000000u | 42, "C", "1s", "C"},
         "its detail code 42 has the dash flag but no prefix"},
        {{1, 0, "12", "1s", "C"}, "its element symbol \"12\" is not one or two ASCII letters"},
        {{1, 0, ",", "1s", "C"}, "its element symbol \",\" is not one or two ASCII letters"},
        {{1, 0, "\"", "1s", "C"}, "its element symbol \"\"\" is not one or two ASCII letters"},
        {{1, 0, "", "1s", "C"}, "it has no element symbol"},
        {{1, 0, "C", "1s\r\n", "C"}, "its line text holds a line break"},
        {{1, 0, "C", "1s", "Fe\xE9"}, "its formula text is not valid UTF-8"},
    };
    for (const FormlessCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ASSERT_TRUE(WriteBytes("formless.bin", BuildImage({good, c.record, good})));
        ToolRun dump = RunTool(RunDump, {"vantelix-dump", "formless.bin"});
        EXPECT_EQ(dump.status, EXIT_TOOL_BAD_DATA);
        EXPECT_EQ(dump.err, "vantelix-dump: formless.bin: record 1 at byte offset 38 left out: " +
                                c.reason + "\n");
        WriteText("formless.csv", dump.out);
        ASSERT_EQ(RunTool(RunPack, {"vantelix-pack", "formless.csv", "again.bin"}).status,
                  EXIT_TOOL_OK);
        EXPECT_EQ(ReadBytes("again.bin"), BuildImage({good, good}));
    }
    // Past 20 records left out, the rest are counted, not listed.
    ASSERT_TRUE(
        WriteBytes("formless.bin", BuildImage(std::vector<FixtureRecord>(25, cases[0].record))));
    ToolRun many = RunTool(RunDump, {"vantelix-dump", "formless.bin"});
    EXPECT_EQ(many.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(CountLines(many.err), 21u) << many.err;
    EXPECT_NE(many.err.find("vantelix-dump: formless.bin: 5 more records left out\n"),
              std::string::npos)
        << many.err;
    remove("formless.bin");
    remove("formless.csv");
    remove("again.bin");
}

// Every detail-code prefix and every symbol byte the data file allows: a
// record is left out exactly when pack's rules give it no row (a prefix or
// symbol that is not a letter, a dash without a prefix), and the rows of all
// the others pack back to the very same records.
TEST(Dump, EveryPrefixAndSymbolEitherPacksBackOrIsLeftOut)
{
    std::vector<FixtureRecord> records;
    std::vector<bool> expressible;
    for (unsigned c = 0x20; c <= 0x7E; c++) {
        bool letter = isalpha((int)c) != 0;
        for (uint32_t dash : {0u, 0x80000000u}) {
            records.push_back({100, (c << 24) | dash | 42, "C", "1s", "C"});
            expressible.push_back(letter);
        }
        records.push_back({100, 0, std::string(1, (char)c), "1s", "C"});
        expressible.push_back(letter);
        records.push_back({100, 0, std::string("C") + (char)c, "1s", "C"});
        expressible.push_back(letter);
    }
    records.push_back({100, 0x80000000u | 42, "C", "1s", "C"});
    expressible.push_back(false);
    std::vector<unsigned char> image = BuildImage(records);
    Database db;
    ASSERT_EQ(AttachDatabaseImage(&db, image.data(), image.size()).status, DATABASE_OK);
    FILE* csv = fopen("every.csv", "wb");
    ASSERT_NE(csv, nullptr);
    fputs(HEADER, csv);
    std::vector<FixtureRecord> kept;
    const unsigned char* at = image.data() + DATABASE_HEADER_SIZE;
    for (size_t i = 0; i < records.size(); i++) {
        const EnergyRecord* record = (const EnergyRecord*)at;
        std::string problem = FindRecordCsvProblem(record);
        EXPECT_EQ(problem.empty(), expressible[i]) << i << ": " << problem;
        if (problem.empty()) {
            WriteRecordCsv(csv, record);
            kept.push_back(records[i]);
        }
        at += RecordSize(record);
    }
    ASSERT_EQ(fclose(csv), 0);
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "every.csv", "every-again.bin"});
    ASSERT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
    EXPECT_EQ(ReadBytes("every-again.bin"), BuildImage(kept));
    remove("every.csv");
    remove("every-again.bin");
}

TEST(Dump, ABadArgumentOrAMissingFileSaysWhy)
{
    struct ReasonCase {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"vantelix-dump", "--csv", "a.bin"},
         EXIT_TOOL_USAGE,
         "vantelix-dump: unknown option --csv (see --help)\n"},
        {{"vantelix-dump", "a.bin", "b.bin"},
         EXIT_TOOL_USAGE,
         "vantelix-dump: one FILE.bin only; b.bin is one too many (see --help)\n"},
        {{"vantelix-dump", "--check"},
         EXIT_TOOL_USAGE,
         "vantelix-dump: FILE.bin is missing (see --help)\n"},
        {{"vantelix-dump", "-"},
         EXIT_TOOL_USAGE,
         "vantelix-dump: the data file is mapped, not read from standard input: name it (see "
         "--help)\n"},
        {{"vantelix-dump", "missing.bin"},
         EXIT_TOOL_BAD_DATA,
         "vantelix-dump: missing.bin: rejected: the file cannot be opened: " +
             std::string(strerror(ENOENT)) + "\n"},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.message);
        ToolRun dump = RunTool(RunDump, c.args);
        EXPECT_EQ(dump.status, c.status);
        EXPECT_EQ(dump.err, c.message);
    }
}
