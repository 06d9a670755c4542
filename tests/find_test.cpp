// vantelix-find over a small fixture: exact output for a table of queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands.h"
#include "corpus_list.h"
#include "find.h"
#include "fixture_image.h"
#include "tool_run.h"

namespace {

const std::vector<FixtureRecord> FIND_RECORDS = {
    {29130, 101, "C", "1s", "CO2"},
    {28480, 0x41000066, "C", "1s", "C"},
    {28510, 103, "C", "1S", "CH4"},
    {53550, 104, "O", "1s", "CO2"},
    {102180, 105, "Zn", "2p3/2", "ZnS"},
    {16190, 106, "S", "2p", "ZnS"},
    {102170, 107, "Zn", "2p3/2", "ZnO"},
    {53020, 108, "O", "1s", "ZnO"},
    {16160, 109, "S", "2p", "CdS"},
    {28490, 110, "C", "1s", "C"},
    {28440, 111, "C", "1s", "C"},
    {28480, 112, "", "1s", "no symbol"},
    {102230, 113, "Zn", "2p3/2", "Zn(S)"},
    {16150, 114, "S", "2p", "Zn(S)"},
    {16230, 115, "S", "2p", "ZnS"},
};

const char MATCH_HEADER[] = "measured_eV,shift_eV,element,line,formula,energy_eV,delta_eV,detail_code\n";

struct FindCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string expected;
};

const std::string C_BY_DELTA = "284.80,+0.00,C,1s,C,284.80,+0.00,A102\n"
                               "284.80,+0.00,C,1s,C,284.90,+0.10,110\n"
                               "284.80,+0.00,C,1S,CH4,285.10,+0.30,103\n"
                               "284.80,+0.00,C,1s,C,284.40,-0.40,111\n";

const FindCase FIND_CASES[] = {
    {"by |delta| then energy; window ends inclusive; no symbol-less records",
     {"284.8", "--tol", "0.5"}, "", MATCH_HEADER + C_BY_DELTA},
    {"a charge-reference shift moves the window and is reported",
     {"285.3", "--tol", "0.5", "--shift", "-0.5"}, "",
     std::string(MATCH_HEADER) + "285.30,-0.50,C,1s,C,284.80,+0.00,A102\n"
                                 "285.30,-0.50,C,1s,C,284.90,+0.10,110\n"
                                 "285.30,-0.50,C,1S,CH4,285.10,+0.30,103\n"
                                 "285.30,-0.50,C,1s,C,284.40,-0.40,111\n"},
    {"descending energy", {"284.8", "--tol", "0.5", "--sort", "-energy"}, "",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1S,CH4,285.10,+0.30,103\n"
                                 "284.80,+0.00,C,1s,C,284.90,+0.10,110\n"
                                 "284.80,+0.00,C,1s,C,284.80,+0.00,A102\n"
                                 "284.80,+0.00,C,1s,C,284.40,-0.40,111\n"},
    {"formula order keeps file order among equals", {"284.8", "--tol", "0.5", "--sort", "formula"},
     "",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1s,C,284.80,+0.00,A102\n"
                                 "284.80,+0.00,C,1s,C,284.90,+0.10,110\n"
                                 "284.80,+0.00,C,1s,C,284.40,-0.40,111\n"
                                 "284.80,+0.00,C,1S,CH4,285.10,+0.30,103\n"},
    {"lines compare without letter case", {"284.8", "--tol", "0.5", "--element", "C", "--line", "1S"},
     "", MATCH_HEADER + C_BY_DELTA},
    {"an unlisted line matches nothing", {"284.8", "--tol", "0.5", "--element", "C", "--line", "2p"},
     "", MATCH_HEADER},
    {"a limit per energy", {"284.8", "--tol", "0.5", "--limit", "1"}, "",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1s,C,284.80,+0.00,A102\n"},
    {"energies from input, one per line", {"-", "--tol", "0"}, "284.8\n\n291.3\n",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1s,C,284.80,+0.00,A102\n"
                                 "291.30,+0.00,C,1s,CO2,291.30,+0.00,101\n"},
    {"peaks ranked by the sum of |delta|, the closest record per peak",
     {"--peaks", "1021.8,161.9", "--tol", "0.5"}, "",
     "rank,formula,sum_abs_delta_eV,peak_eV,element,line,energy_eV,delta_eV,detail_code\n"
     "1,ZnS,0.00,1021.80,Zn,2p3/2,1021.80,+0.00,105\n"
     "1,ZnS,0.00,161.90,S,2p,161.90,+0.00,106\n"
     "2,Zn(S),0.90,1021.80,Zn,2p3/2,1022.30,+0.50,113\n"
     "2,Zn(S),0.90,161.90,S,2p,161.50,-0.40,114\n"},
    {"groups with count, median, minimum, maximum and spread, largest first",
     {"--group", "284.8", "--tol", "0.5"}, "",
     "formula,element,line,count,median_eV,min_eV,max_eV,spread_eV\n"
     "C,C,1s,3,284.80,284.40,284.90,0.50\n"
     "CH4,C,1S,1,285.10,285.10,285.10,0.00\n"},
    {"an even count's median is the mean of the middle two", {"--group", "284.7", "--tol", "0.2"},
     "",
     "formula,element,line,count,median_eV,min_eV,max_eV,spread_eV\n"
     "C,C,1s,2,284.85,284.80,284.90,0.10\n"},
};

ToolRun Find(std::vector<std::string> args, const std::string& input = "")
{
    args.insert(args.begin(), "vantelix-find");
    return RunToolWithInput(RunFind, args, input);
}

}  // namespace

TEST(Find, QueriesGiveTheirExactCsv)
{
    ASSERT_TRUE(WriteBytes("find.bin", BuildImage(FIND_RECORDS)));
    for (const FindCase& c : FIND_CASES) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data", "find.bin", "--format", "csv"});
        ToolRun run = Find(args, c.input);
        EXPECT_EQ(run.status, EXIT_TOOL_OK) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

TEST(Find, TableAlignsColumnsAndJsonIsAnArrayOfObjects)
{
    ASSERT_TRUE(WriteBytes("find.bin", BuildImage(FIND_RECORDS)));
    ToolRun table = Find({"284.8", "--tol", "0.1", "--data", "find.bin"});
    EXPECT_EQ(table.out, "284.80 eV \xC2\xB1 0.10 eV: 2 matches\n"
                         "Element  Line  Formula  Energy (eV)  \xCE\x94 (eV)  Details\n"
                         "C        1s    C        284.80       +0.00   A102\n"
                         "C        1s    C        284.90       +0.10   110\n\n");
    ToolRun json = Find({"291.3", "--tol", "0", "--data", "find.bin", "--format", "json"});
    EXPECT_EQ(json.out, "[\n  {\"measured_eV\": 291.30, \"shift_eV\": 0.00, \"element\": \"C\", "
                        "\"line\": \"1s\", \"formula\": \"CO2\", \"energy_eV\": 291.30, "
                        "\"delta_eV\": 0.00, \"detail_code\": \"101\"}\n]\n");
    ToolRun none = Find({"5000", "--tol", "0", "--data", "find.bin", "--format", "json"});
    EXPECT_EQ(none.out, "[]\n");
}

TEST(Find, BadInputGetsOneLineAndItsStatus)
{
    ASSERT_TRUE(WriteBytes("find.bin", BuildImage(FIND_RECORDS)));
    struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"abc"}, EXIT_TOOL_USAGE, "not a number: abc"},
        {{"-5"}, EXIT_TOOL_USAGE, "unknown option: -5"},
        {{"1", "--tol", "1,5"}, EXIT_TOOL_USAGE, "--tol: not a number: 1,5"},
        {{"1", "--shift", "x"}, EXIT_TOOL_USAGE, "--shift: not a number"},
        {{"1", "--sort", "mass"}, EXIT_TOOL_USAGE, "--sort: not a column"},
        {{"1", "--format", "xml"}, EXIT_TOOL_USAGE, "--format"},
        {{"1", "--wat"}, EXIT_TOOL_USAGE, "unknown option: --wat"},
        {{"1", "--line", "1s"}, EXIT_TOOL_USAGE, "--line needs --element"},
        {{"--peaks", "1"}, EXIT_TOOL_USAGE, "--peaks"},
        {{"1", "2"}, EXIT_TOOL_USAGE, "more than one energy"},
        {{"1", "--tol"}, EXIT_TOOL_USAGE, "--tol needs a value"},
        {{}, EXIT_TOOL_USAGE, "no energy given"},
        {{"1", "--data", "missing.bin"}, EXIT_TOOL_BAD_DATA, "missing.bin: the file cannot be opened"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--data") == args.end())
            args.insert(args.begin(), {"--data", "find.bin"});
        ToolRun run = Find(args);
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    }
    ToolRun lines = Find({"-", "--data", "find.bin", "--format", "csv"}, "284.8\nabc\n");
    EXPECT_EQ(lines.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(lines.err.find("input line 2: not a number: abc"), std::string::npos);
    EXPECT_NE(lines.out.find("284.80,"), std::string::npos) << "good lines are still answered";
}

TEST(Find, DamagedDataFilesAreRefusedWithTheirReason)
{
    for (const CorpusEntry& entry : LoadCorpus()) {
        SCOPED_TRACE(entry.file);
        ToolRun run = Find({"284.8", "--data", entry.file});
        EXPECT_EQ(run.status, EXIT_TOOL_BAD_DATA);
        EXPECT_NE(run.err.find(DescribeDatabaseStatus(entry.expected)), std::string::npos)
            << run.err;
    }
}
