// vantelix-find over a small fixture: exact output for a table of queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "commands.h"
#include "corpus_list.h"
#include "find.h"
#include "fixture_image.h"
#include "tool_run.h"
#include "vantelix_version.h"

#include <string.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "answers.h"
#include "csv_records.h"
#include "database.h"
#include "find_options.h"
#include "matching.h"

namespace
{

// Energies are whole hundredths of an eV, so 29130 prints as 291.30. The second number is the
// detail code: a letter in its top byte is printed before the rest, which makes 0x41000066 into
// A102, while 101 prints as it is. Expected texts throughout the tests count on these exact
// neighbours: 284.80 ± 0.50 holds four C records plus the one with an empty symbol, which must
// never be listed. Adding a record near 284.8, 161.9 or 1021.8 therefore changes several expected
// answers and the match counts of the budget test.
const std::vector<FixtureRecord> FIND_RECORDS = {
    {29130, 101, "C", "1s", "CO2"},        {28480, 0x41000066, "C", "1s", "C"},
    {28510, 103, "C", "1S", "CH4"},        {53550, 104, "O", "1s", "CO2"},
    {102180, 105, "Zn", "2p3/2", "ZnS"},   {16190, 106, "S", "2p", "ZnS"},
    {102170, 107, "Zn", "2p3/2", "ZnO"},   {53020, 108, "O", "1s", "ZnO"},
    {16160, 109, "S", "2p", "CdS"},        {28490, 110, "C", "1s", "C"},
    {28440, 111, "C", "1s", "C"},          {28480, 112, "", "1s", "no symbol"},
    {102230, 113, "Zn", "2p3/2", "Zn(S)"}, {16150, 114, "S", "2p", "Zn(S)"},
    {16230, 115, "S", "2p", "ZnS"},
};

// Column order of the csv for a plain query. The last three columns stay empty unless a partner
// line is reported, which is why rows without one end in three commas.
const char MATCH_HEADER[] = "measured_eV,shift_eV,element,line,formula,energy_eV,delta_eV,"
                            "detail_code,partner_line,partner_expected_eV,partner_found_eV\n";

// One query: name labels a failure, args leaves out the program name, the data file and the format
// because the test adds them, input becomes standard input, and expected is the whole output,
// compared byte for byte.
struct FindCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string expected;
};

// The answer to 284.8 within 0.5, shared by the cases that must not differ from the plain query.
// Distances run 0.00, 0.10, 0.30, 0.40, so 284.40 comes last although it is the lowest energy. It
// has to stay above FIND_CASES, since objects of one source file are constructed in the order they
// are defined.
const std::string C_BY_DELTA = "284.80,+0.00,C,1s,C,284.80,+0.00,A102,,,\n"
                               "284.80,+0.00,C,1s,C,284.90,+0.10,110,,,\n"
                               "284.80,+0.00,C,1S,CH4,285.10,+0.30,103,,,\n"
                               "284.80,+0.00,C,1s,C,284.40,-0.40,111,,,\n";

// In the peaks case ZnO has only the Zn peak and CdS only the S peak, so neither is ranked. ZnS
// has two S records in the window, 161.90 and 162.30, and the closer one counts. Zn(S) sums 0.50 +
// 0.40 = 0.90, its Zn record lying exactly on the window's end. In the groups, 284.40, 284.80 and
// 284.90 give the median 284.80 and the spread 0.50; with 284.80 and 284.90 alone the median is
// 284.85.
const FindCase FIND_CASES[] = {
    {"by |delta| then energy; window ends inclusive; no symbol-less records",
     {"284.8", "--tol", "0.5"},
     "",
     MATCH_HEADER + C_BY_DELTA},
    {"a charge-reference shift moves the window and is reported",
     {"285.3", "--tol", "0.5", "--shift", "-0.5"},
     "",
     std::string(MATCH_HEADER) + "285.30,-0.50,C,1s,C,284.80,+0.00,A102,,,\n"
                                 "285.30,-0.50,C,1s,C,284.90,+0.10,110,,,\n"
                                 "285.30,-0.50,C,1S,CH4,285.10,+0.30,103,,,\n"
                                 "285.30,-0.50,C,1s,C,284.40,-0.40,111,,,\n"},
    {"descending energy, values after '='",
     {"284.8", "--tol=0.5", "--sort=-energy"},
     "",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1S,CH4,285.10,+0.30,103,,,\n"
                                 "284.80,+0.00,C,1s,C,284.90,+0.10,110,,,\n"
                                 "284.80,+0.00,C,1s,C,284.80,+0.00,A102,,,\n"
                                 "284.80,+0.00,C,1s,C,284.40,-0.40,111,,,\n"},
    {"formula order keeps file order among equals",
     {"284.8", "--tol", "0.5", "--sort", "formula"},
     "",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1s,C,284.80,+0.00,A102,,,\n"
                                 "284.80,+0.00,C,1s,C,284.90,+0.10,110,,,\n"
                                 "284.80,+0.00,C,1s,C,284.40,-0.40,111,,,\n"
                                 "284.80,+0.00,C,1S,CH4,285.10,+0.30,103,,,\n"},
    {"lines compare without letter case",
     {"284.8", "--tol", "0.5", "--element", "C", "--line", "1S"},
     "",
     MATCH_HEADER + C_BY_DELTA},
    {"the element's letter case is ignored, as in the window's element choice",
     {"284.8", "--tol", "0.5", "--element", "c"},
     "",
     MATCH_HEADER + C_BY_DELTA},
    {"blanks after a number on an input line are accepted like those before it",
     {"-", "--tol", "0"},
     "  284.8 \t\r\n291.3\t \n",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1s,C,284.80,+0.00,A102,,,\n"
                                 "291.30,+0.00,C,1s,CO2,291.30,+0.00,101,,,\n"},
    {"an input line is one value whatever its length",
     {"-", "--tol", "0"},
     "284.8" + std::string(300, '0') + "\n",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1s,C,284.80,+0.00,A102,,,\n"},
    {"empty input gives the csv header alone", {"-"}, "", MATCH_HEADER},
    {"blank input gives the csv header alone", {"-"}, "\n \n\n", MATCH_HEADER},
    {"an unlisted line matches nothing",
     {"284.8", "--tol", "0.5", "--element", "C", "--line", "2p"},
     "",
     MATCH_HEADER},
    {"a limit per energy",
     {"284.8", "--tol", "0.5", "--limit", "1"},
     "",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1s,C,284.80,+0.00,A102,,,\n"},
    {"energies from input, one per line",
     {"-", "--tol", "0"},
     "284.8\n\n291.3\n",
     std::string(MATCH_HEADER) + "284.80,+0.00,C,1s,C,284.80,+0.00,A102,,,\n"
                                 "291.30,+0.00,C,1s,CO2,291.30,+0.00,101,,,\n"},
    {"peaks ranked by the sum of |delta|, the closest record per peak",
     {"--peaks", "1021.8,161.9", "--tol", "0.5"},
     "",
     "rank,formula,sum_abs_delta_eV,peak_eV,element,line,energy_eV,delta_eV,detail_code,"
     "partner_line,partner_expected_eV,partner_found_eV\n"
     "1,ZnS,0.00,1021.80,Zn,2p3/2,1021.80,+0.00,105,,,\n"
     "1,ZnS,0.00,161.90,S,2p,161.90,+0.00,106,,,\n"
     "2,Zn(S),0.90,1021.80,Zn,2p3/2,1022.30,+0.50,113,,,\n"
     "2,Zn(S),0.90,161.90,S,2p,161.50,-0.40,114,,,\n"},
    {"groups with count, median, minimum, maximum and spread, largest first",
     {"--group", "284.8", "--tol", "0.5"},
     "",
     "formula,element,line,count,median_eV,min_eV,max_eV,spread_eV\n"
     "C,C,1s,3,284.80,284.40,284.90,0.50\n"
     "CH4,C,1S,1,285.10,285.10,285.10,0.00\n"},
    {"an even count's median is the mean of the middle two",
     {"--group", "284.7", "--tol", "0.2"},
     "",
     "formula,element,line,count,median_eV,min_eV,max_eV,spread_eV\n"
     "C,C,1s,2,284.85,284.80,284.90,0.10\n"},
};

// Runs the tool in this process with input as its standard input. args is taken by value, so the
// insertion below leaves the caller's table untouched.
ToolRun Find(std::vector<std::string> args, const std::string& input = "")
{
    // RunFind expects a main-style argument list, whose first entry is the program's name and not
    // an argument.
    args.insert(args.begin(), "vantelix-find");
    return RunToolWithInput(RunFind, args, input);
}

} // namespace

TEST(Find, QueriesGiveTheirExactCsv)
{
    ASSERT_TRUE(WriteBytes("find.bin", BuildImage(FIND_RECORDS)));
    for (const FindCase& c : FIND_CASES) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // Appended after the case's own arguments, so no case may end with an option that still
        // waits for its value: it would swallow --data.
        args.insert(args.end(), {"--data", "find.bin", "--format", "csv"});
        ToolRun run = Find(args, c.input);
        EXPECT_EQ(run.status, EXIT_TOOL_OK) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

// --help and --version answer whatever else is given, every tool alike.
TEST(Find, VersionNamesTheProgramAndTheBuildsVersion)
{
    // The value x is no number and would end in a usage error by itself; --version has to win over
    // it although it comes later, with nothing written to the error stream.
    ToolRun version = Find({"1", "--tol", "x", "--version"});
    EXPECT_EQ(version.status, EXIT_TOOL_OK);
    EXPECT_EQ(version.out, "vantelix-find (Vantelix) " VANTELIX_VERSION_SHORT "\n");
    EXPECT_EQ(version.err, "");
}

TEST(Find, TableAlignsColumnsAndJsonIsAnArrayOfObjects)
{
    ASSERT_TRUE(WriteBytes("find.bin", BuildImage(FIND_RECORDS)));
    ToolRun table = Find({"284.8", "--tol", "0.1", "--data", "find.bin"});
    // The escapes are the UTF-8 bytes of the plus-minus sign and of the capital delta. Each takes
    // two bytes but one column, so the header lines up only if widths are counted in characters. A
    // blank line ends the answer to each energy.
    EXPECT_EQ(table.out, "284.80 eV \xC2\xB1 0.10 eV: 2 matches\n"
                         "Element  Line  Formula  Energy (eV)  \xCE\x94 (eV)  Details\n"
                         "C        1s    C        284.80       +0.00   A102\n"
                         "C        1s    C        284.90       +0.10   110\n\n");
    // JSON numbers may not start with a plus sign, so delta_eV is 0.00 here where csv and table
    // print +0.00. A missing partner is an empty string in the text column and null in the number
    // columns.
    ToolRun json = Find({"291.3", "--tol", "0", "--data", "find.bin", "--format", "json"});
    EXPECT_EQ(json.out, "[\n  {\"measured_eV\": 291.30, \"shift_eV\": 0.00, \"element\": \"C\", "
                        "\"line\": \"1s\", \"formula\": \"CO2\", \"energy_eV\": 291.30, "
                        "\"delta_eV\": 0.00, \"detail_code\": \"101\", \"partner_line\": \"\", "
                        "\"partner_expected_eV\": null, \"partner_found_eV\": null}\n]\n");
    // A query without matches must still be a complete JSON document, hence the empty array.
    ToolRun none = Find({"5000", "--tol", "0", "--data", "find.bin", "--format", "json"});
    EXPECT_EQ(none.out, "[]\n");
}

TEST(Find, BadInputGetsOneLineAndItsStatus)
{
    ASSERT_TRUE(WriteBytes("find.bin", BuildImage(FIND_RECORDS)));
    // Each message is a part of the error line that must appear, not the whole line. The numeric
    // limit is the largest 32-bit unsigned value in hundredths: 4294967295 is 42949672.95 eV, so
    // 42949672.96 is the first energy refused. The shift cases check the corrected energy as well:
    // 42949672.95 + 0.01 is past the top and 0.3 - 0.5 is below zero.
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
        {{"42949672.96"}, EXIT_TOOL_USAGE, "larger than 42949672.95: 42949672.96"},
        {{"99999999999999999999"}, EXIT_TOOL_USAGE, "larger than 42949672.95"},
        {{"--peaks", "1,42949673"}, EXIT_TOOL_USAGE, "--peaks: larger than 42949672.95: 42949673"},
        {{"1", "--tol", "50000000"}, EXIT_TOOL_USAGE, "--tol: larger than 42949672.95"},
        {{"42949672.95", "--shift", "0.01"}, EXIT_TOOL_USAGE, "outside 0 to 42949672.95 eV"},
        {{"0.3", "--shift", "-0.5"}, EXIT_TOOL_USAGE, "outside 0 to 42949672.95 eV"},
        {{"1", "--element", "1"}, EXIT_TOOL_USAGE, "--element: not an element symbol"},
        {{"1", "--element", "Fe2"}, EXIT_TOOL_USAGE, "--element: not an element symbol"},
        {{"--group", "--peaks", "1,2"},
         EXIT_TOOL_USAGE,
         "--peaks, --group, --survey and --spectrum cannot"},
        {{"--peaks", "1,2", "--group"},
         EXIT_TOOL_USAGE,
         "--peaks, --group, --survey and --spectrum cannot"},
        {{"--peaks", "1,2", "--peaks", "3,4"}, EXIT_TOOL_USAGE, "--peaks given twice"},
        {{"--group", "1", "--group"}, EXIT_TOOL_USAGE, "--group given twice"},
        {{"1", "--data", "missing.bin"},
         EXIT_TOOL_BAD_DATA,
         "missing.bin: the file cannot be opened"},
        // Options where the chosen mode has no use for them.
        {{"--survey", "1,2", "--sort", "energy"},
         EXIT_TOOL_USAGE,
         "--sort does not apply to --survey"},
        {{"1", "--svg", "x.svg"}, EXIT_TOOL_USAGE, "--svg needs --survey"},
        {{"1", "--work-function", "4.5"}, EXIT_TOOL_USAGE, "--work-function needs --ke"},
        {{"1", "--ke", "--source", "al", "--work-function", "2000"},
         EXIT_TOOL_USAGE,
         "--work-function: 2000.00 eV is not below the photon energy 1486.60 eV"},
        {{"--survey", "1", "--svg", ""}, EXIT_TOOL_USAGE, "--svg: an empty file name"},
        {{"1", "--limit", "0"}, EXIT_TOOL_USAGE, "--limit: not a count from 1: 0"},
        {{"1", "--limit", "99999999999999999999999"}, EXIT_TOOL_USAGE, "--limit: larger than"},
        {{"1", "--source", "0"},
         EXIT_TOOL_USAGE,
         "--source: al, mg, ag, cr, ga, or a photon energy"},
        // --name=value: the same rules, and flags take no value.
        {{"1", "--tol=x"}, EXIT_TOOL_USAGE, "--tol: not a number: x"},
        {{"1", "--ke=1"}, EXIT_TOOL_USAGE, "--ke takes no value"},
        {{"1", "--wat=1"}, EXIT_TOOL_USAGE, "unknown option: --wat=1"},
        // A bad item of a list is named with its place, not the whole list.
        {{"--survey", "1,2,x3,4"}, EXIT_TOOL_USAGE, "--survey: not a number: x3 (item 3)"},
        // Control characters of an argument never reach the terminal.
        {{"12\x1b"
          "[2J"},
         EXIT_TOOL_USAGE,
         "not a number: 12\\x1B[2J"},
        {{"1", "--element", "a\nb"}, EXIT_TOOL_USAGE, "symbol (one or two letters): a\\nb"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The data file goes in front because some cases end with an option that lacks its value:
        // after "--tol" an appended "--data" would be taken as that value and the expected message
        // would never come. A case that names its own file, such as missing.bin, keeps it.
        if (std::find(args.begin(), args.end(), "--data") == args.end())
            args.insert(args.begin(), {"--data", "find.bin"});
        ToolRun run = Find(args);
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos);
        // One newline means one message. It also proves that the newline inside the argument
        // "a\nb" was written as an escape and did not break the line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    }
    // A bad line in a list of energies is bad data, not wrong usage, and it does not stop the run:
    // the energy before it is still answered on standard output.
    ToolRun lines = Find({"-", "--data", "find.bin", "--format", "csv"}, "284.8\nabc\n");
    EXPECT_EQ(lines.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(lines.err.find("input line 2: not a number: abc"), std::string::npos);
    EXPECT_NE(lines.out.find("284.80,"), std::string::npos) << "good lines are still answered";
}

// Input lines: each is one value however long, counted right for messages.
TEST(Find, InputLinesAreWholeValuesWithTheirNumbers)
{
    ASSERT_TRUE(WriteBytes("lines.bin", BuildImage(FIND_RECORDS)));
    struct {
        std::string input;
        const char* message;
    } cases[] = {
        {"284.8" + std::string(300, '0') + "\nabc\n", "input line 2: not a number: abc\n"},
        {std::string(300, ' ') + "x\n\n284.8 5\n",
         "input line 1: not a number: x\n"
         "vantelix-find: input line 3: not a number: 284.8 5\n"},
        {"1\n" + std::string(400, '9') + "\n", "input line 2: larger than 42949672.95: 999"},
        {"42949672.96", "input line 1: larger than 42949672.95: 42949672.96\n"},
        {"1.5\n\x1b[31mred\n", "input line 2: not a number: \\x1B[31mred\n"},
    };
    for (const auto& c : cases) {
        ToolRun run = Find({"-", "--data", "lines.bin", "--format", "csv"}, c.input);
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.status, EXIT_TOOL_BAD_DATA);
        EXPECT_NE(run.err.find(c.message), std::string::npos);
        // Counts the error lines a case must give. A message that ends in a newline is complete,
        // so its newlines are the count: two for the second case. One that stops in the middle of
        // a line, such as "...: 999", needs one more for the newline that follows the excerpt.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
                  std::count(c.message, c.message + strlen(c.message), '\n') +
                      (c.message[strlen(c.message) - 1] != '\n'));
    }
}

// Energies on the command line reach the largest a record holds, and two
// different energies never become the same record by saturating.
TEST(Find, EnergiesReachTheLargestRecordEnergy)
{
    // The first two energies differ by a single hundredth, 9999999.99 and 10000000.00, and the
    // last is the largest 32-bit unsigned value. A limit at 999999999 would merge the first two.
    const std::vector<FixtureRecord> records = {
        {999999999, 1, "Xx", "1s", "field limit"},
        {1000000000, 2, "Xx", "1s", "just above the field"},
        {4294967295u, 3, "Xx", "1s", "largest"},
    };
    ASSERT_TRUE(WriteBytes("large.bin", BuildImage(records)));
    ToolRun largest = Find({"42949672.95", "--tol", "0", "--data", "large.bin", "--format", "csv"});
    EXPECT_EQ(largest.status, EXIT_TOOL_OK) << largest.err;
    EXPECT_EQ(largest.out, std::string(MATCH_HEADER) +
                               "42949672.95,+0.00,Xx,1s,largest,42949672.95,+0.00,3,,,\n");
    // Both peaks have a record, but under different formulas, and a formula is ranked only if it
    // has every peak. The answer is therefore the header alone.
    ToolRun peaks = Find({"--peaks", "42949672.95,10000000", "--tol", "0", "--data", "large.bin",
                          "--format", "csv"});
    EXPECT_EQ(peaks.status, EXIT_TOOL_OK) << peaks.err;
    EXPECT_EQ(peaks.out.find("field limit"), std::string::npos) << peaks.out;
    // A ranked row would start with its rank, "1,", and the header holds no such text, so its
    // absence shows that there are no rows.
    EXPECT_EQ(peaks.out.find("1,"), std::string::npos) << "no formula has both: " << peaks.out;
    // The same limit has to hold for energies read from standard input, not only for those given
    // as arguments.
    ToolRun input =
        Find({"-", "--tol", "0", "--data", "large.bin", "--format", "csv"}, "10000000.00\n");
    EXPECT_NE(input.out.find("just above the field"), std::string::npos) << input.out;
}

// Texts that are not UTF-8, or that hold terminal controls, give valid JSON
// and a harmless table whose columns align by characters.
TEST(Find, AnyRecordTextGivesValidJsonAndAHarmlessTable)
{
    // The texts hold a byte that is never valid UTF-8, a lead byte without its continuation,
    // escape sequences, proper multi-byte characters, and the control U+009B encoded in two bytes.
    // The last literal is split because a hex escape takes every hex digit after it: "\x9B31m"
    // would read the 3 and the 1 as part of the number.
    const std::vector<FixtureRecord> records = {
        {10000, 1, "Fe", "2p\xff", "bad \xC3 byte"},
        {10010, 2, "Fe", "2p\x1b[2J", "\x1b]0;title\x07"},
        {10020, 3, "Fe", "2p", "\xCE\xB1-Fe\xE2\x82\x82O\xE2\x82\x83"},
        {10030, 4, "Fe", "2p",
         "\xC2\x9B"
         "31m"},
    };
    ASSERT_TRUE(WriteBytes("text.bin", BuildImage(records)));
    ToolRun json = Find({"100", "--tol", "1", "--data", "text.bin", "--format", "json"});
    EXPECT_EQ(json.status, EXIT_TOOL_OK);
    // The parser also checks the UTF-8 inside strings, so a stray byte copied into the output
    // would fail here.
    EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out;
    // EF BF BD is U+FFFD, the replacement character that stands in for the broken byte; the text
    // around it is kept.
    EXPECT_NE(json.out.find("bad \xEF\xBF\xBD byte"), std::string::npos) << json.out;
    // Valid characters beyond ASCII must come through unchanged, so replacing everything above
    // 0x7F would fail here.
    EXPECT_NE(json.out.find("\xCE\xB1-Fe\xE2\x82\x82O\xE2\x82\x83"), std::string::npos);

    ToolRun csv = Find({"100", "--tol", "1", "--data", "text.bin", "--format", "csv"});
    EXPECT_NE(csv.out.find("bad \xEF\xBF\xBD byte"), std::string::npos) << csv.out;

    ToolRun table = Find({"100", "--tol", "1", "--data", "text.bin"});
    EXPECT_EQ(table.out.find('\x1b'), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find('\x07'), std::string::npos) << table.out;
    // U+009B opens a terminal sequence just as ESC [ does, but in UTF-8 it consists of bytes above
    // 0x7F, so a filter that looks only for bytes below 0x20 would let it pass.
    EXPECT_EQ(table.out.find("\xC2\x9B"), std::string::npos) << table.out;
    // Every row's energy column starts at the same character.
    std::vector<size_t> columns;
    // Skips the title line, which has no columns and would itself match "100.".
    size_t start = table.out.find('\n') + 1;
    // Stops at the blank line that ends the table, where the next newline is found at start
    // itself, or when no newline is left.
    for (size_t end; (end = table.out.find('\n', start)) != std::string::npos && end > start;
         start = end + 1) {
        std::string row = table.out.substr(start, end - start);
        // The header is measured at "Energy" and the other rows at their own value, which begins
        // with "100." for all four records.
        size_t at = row.find("Energy") != std::string::npos ? row.find("Energy") : row.find("100.");
        ASSERT_NE(at, std::string::npos) << row;
        size_t characters = 0;
        // Counts only bytes that start a character: continuation bytes have the form 10xxxxxx, so
        // the mask 0xC0 gives 0x80 for them. The three bytes of a subscript digit count as one
        // column.
        for (size_t i = 0; i < at; i++)
            characters += ((unsigned char)row[i] & 0xC0) != 0x80;
        columns.push_back(characters);
    }
    // The header and four records. A text that broke its row in two would change this number.
    ASSERT_EQ(columns.size(), 5u) << table.out;
    EXPECT_EQ(std::count(columns.begin(), columns.end(), columns[0]), 5) << table.out;
}

namespace
{

// Whether a character is one XML 1.0 allows.
bool IsXmlCharacter(uint32_t code)
{
    // Leaves out the C0 controls except tab, line feed and carriage return, the surrogates D800 to
    // DFFF, and U+FFFE and U+FFFF.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Whether text is well-formed XML of the picture's kind (a declaration, then
// elements with quoted attributes and text): valid UTF-8 of characters XML
// allows, each '&' an entity, '<' only to start a tag, and tags nested and
// closed under one root. Says where it is not.
bool IsWellFormedXml(const std::string& text, std::string* problem)
{
    static const char* const ENTITIES[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    // Names of the elements not yet closed, innermost last. Together with rootClosed it tells the
    // three states apart: before the root, inside it and after it.
    std::vector<std::string> open;
    bool rootClosed = false;
    bool inTag = false;
    // The quote character that opened the current attribute value, or 0 outside a value. Only the
    // same character ends the value, so an apostrophe may stand inside double quotes.
    char quote = 0;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        // Decodes the whole character at this place. The place is then noted in problem before any
        // check, so each early return below already carries its position and an excerpt.
        size_t length = DecodeUtf8(text.data() + at, text.size() - at, &code);
        *problem = "at byte " + std::to_string(at) + ": " + text.substr(at, 40);
        if (length == 0 || !IsXmlCharacter(code))
            return false;
        // The declaration is skipped as a whole, and only at the very start; otherwise it would be
        // taken for an element that is never closed.
        if (at == 0 && text.compare(0, 5, "<?xml") == 0) {
            at = text.find("?>") + 2;
            continue;
        }
        // Tested before the tag states so that it applies to attribute values as well as to text.
        // Only the '&' is consumed here; the rest of the entity passes as ordinary characters.
        if (code == '&') {
            bool entity = false;
            for (const char* name : ENTITIES)
                entity = entity || text.compare(at, strlen(name), name) == 0;
            if (!entity)
                return false;
        } else if (code == '<' && (inTag || quote != 0)) {
            return false;
        } else if (inTag && quote == 0 && (code == '"' || code == '\'')) {
            quote = (char)code;
        } else if (inTag && code == (uint32_t)quote) {
            // With no quote open this would compare with 0, but U+0000 has already been refused as
            // a character XML forbids, so the branch is reached only by the matching closing
            // quote.
            quote = 0;
        } else if (inTag && quote == 0 && code == '>') {
            inTag = false;
        } else if (code == '<') {
            // The search starts two places on so that the '/' of a closing tag stays part of the
            // name: "</g>" gives "/g" and "<g>" gives "g".
            size_t end = text.find_first_of(" \t\n/>", at + 2);
            if (end == std::string::npos)
                return false;
            std::string name = text.substr(at + 1, end - at - 1);
            if (name[0] == '/') {
                // A closing tag must name the innermost open element, which refuses overlapping
                // elements such as <a><b></a></b>.
                if (open.empty() || open.back() != name.substr(1))
                    return false;
                open.pop_back();
                rootClosed = open.empty();
            } else {
                // A document has one root, so no element may start once it is closed.
                if (rootClosed)
                    return false;
                // A '/' just before the '>' marks an element without content. It is never put on
                // the stack, and if nothing is open it is the whole root.
                size_t close = text.find('>', at);
                if (close == std::string::npos || text[close - 1] != '/')
                    open.push_back(name); // an element with content
                else
                    rootClosed = open.empty();
            }
            // Set for opening and closing tags alike. The rest of the tag is walked character by
            // character, so its attributes pass the checks above until an unquoted '>' ends it.
            inTag = true;
        } else if (!inTag && open.empty() && code > ' ') {
            return false; // text outside the root
        }
        // Steps over the decoded character's full length, so the next decoding never starts inside
        // one.
        at += length;
    }
    *problem = open.empty() ? "" : "unclosed <" + open.back() + ">";
    // rootClosed is needed besides the empty stack: text without any element also leaves the stack
    // empty but is not a document.
    return open.empty() && rootClosed && !inTag;
}

} // namespace

// A survey's peaks are named from the line table, never from the data
// file's texts: records holding characters XML forbids (U+FFFE, U+FFFF, C0
// controls), other controls, bytes that are not UTF-8 or markup never reach
// the picture, which stays well-formed.
TEST(Find, AnyRecordTextGivesAWellFormedPicture)
{
    // The line and formula texts carry the hostile bytes while the symbols are real elements, so
    // each energy can still be named from the line table. The energies lie 100 eV apart, so with a
    // tolerance of 0.1 each peak meets only its own record.
    const FixtureRecord records[] = {
        {10000, 1, "Fe", "2p3/2\xEF\xBF\xBE", "Fe\xEF\xBF\xBE"},
        {20000, 2, "Cu", "3s\xEF\xBF\xBF<&>\"", "Cu\xEF\xBF\xBF"},
        {30000, 3, "Ni", "1s\x01\x08\x1b[0m", "Ni\x0b"},
        {40000, 4, "K", "2s\t\r\n", "K\x1f"},
        {50000, 5, "Zn", "4s\xff\x7f\xC2\x85", "Zn"},
        {60000, 6, "Ag", "3d5/2 \xCE\xB1", "Ag"},
    };
    ASSERT_TRUE(WriteBytes("picture-text.bin", BuildImage(std::vector<FixtureRecord>(
                                                   std::begin(records), std::end(records)))));
    ToolRun run = Find({"--survey", "100,200,300,400,500,600", "--tol", "0.1", "--data",
                        "picture-text.bin", "--svg", "picture-text.svg"});
    ASSERT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    // Read into memory before the files are removed, so that the failures below can still print
    // the picture.
    std::vector<unsigned char> bytes = ReadBytes("picture-text.svg");
    std::string svg(bytes.begin(), bytes.end());
    remove("picture-text.svg");
    remove("picture-text.bin");
    std::string problem;
    EXPECT_TRUE(IsWellFormedXml(svg, &problem)) << problem;
    // The '<' straight after the number is the start of the tag that closes the label, so this
    // finds the energy as the end of a text and not as part of some attribute.
    for (const char* energy : {"100.00<", "200.00<", "300.00<", "400.00<", "500.00<", "600.00<"})
        EXPECT_NE(svg.find(energy), std::string::npos) << energy << " has no label\n" << svg;
    // Tab, carriage return and line feed are in the records but not searched for here, since a
    // picture may hold them as its own white space.
    for (const char* hostile :
         {"\xEF\xBF\xBE", "\xEF\xBF\xBF", "<&>", "\x1b", "\x0b", "\x1f", "\xff"})
        EXPECT_EQ(svg.find(hostile), std::string::npos) << svg;
}

TEST(Find, NoAnswerStillGivesTheFormatsFrame)
{
    ASSERT_TRUE(WriteBytes("frame.bin", BuildImage(FIND_RECORDS)));
    // No input, only blank lines, and only a line that is not a number. The status is not compared
    // because the last one is an error, while its output must still be the same empty frame.
    for (const char* input : {"", "\n\n", "abc\n"}) {
        ToolRun json = Find({"-", "--data", "frame.bin", "--format", "json"}, input);
        EXPECT_EQ(json.out, "[]\n");
        ToolRun table = Find({"-", "--data", "frame.bin"}, input);
        EXPECT_EQ(table.out, "");
    }
}

// Found through PATH or a link, the program still finds the data file
// beside itself: the test program's folder holds the demonstration file.
TEST(Find, TheDataFileBesideTheRunningProgramIsFound)
{
    // No --data is given, so the program has to locate the file itself. Zero tolerance makes the
    // expected energy an exact hit.
    ToolRun run = Find({"284.2", "--tol", "0", "--format", "csv", "--element", "C"});
    EXPECT_EQ(run.status, EXIT_TOOL_OK) << run.err;
    EXPECT_NE(run.out.find(",C,1s,C,284.20,"), std::string::npos) << run.out << run.err;
}

// A batch larger than one walk's share is answered in input order, each
// answer the same as when asked alone.
TEST(Find, ALongBatchIsAnsweredInPiecesInItsOrder)
{
    ASSERT_TRUE(WriteBytes("batch.bin", BuildImage(FIND_RECORDS)));
    const char* energies[] = {"284.8", "161.9", "1021.8", "5", "291.3"};
    std::string input;
    std::string expected;
    // Seven more energies than one chunk takes, so the batch needs at least two.
    for (int i = 0; i < FIND_CHUNK_ENERGIES + 7; i++) {
        // Steps through the list out of its order: 7 and 5 share no factor, so the first five
        // lines use each energy once, as entries 0, 2, 4, 1, 3. Answers sorted by energy or by
        // place in the list would not match.
        const char* energy = energies[(i * 7) % 5];
        input += std::string(energy) + "\n";
        if (i < 5) {
            ToolRun alone = Find({energy, "--data", "batch.bin", "--format", "csv"});
            // Drops the header line, which each single run repeats but the batch prints once.
            expected += alone.out.substr(alone.out.find('\n') + 1);
        }
    }
    ToolRun batch = Find({"-", "--data", "batch.bin", "--format", "csv"}, input);
    EXPECT_EQ(batch.status, EXIT_TOOL_OK);
    std::string rows = batch.out.substr(batch.out.find('\n') + 1);
    // Compares the start of the batch's rows, which are the answers to its first five energies.
    EXPECT_EQ(rows.substr(0, expected.size()), expected);
}

TEST(Find, MatchesBeyondTheBudgetAreGivenUp)
{
    ASSERT_TRUE(WriteBytes("budget.bin", BuildImage(FIND_RECORDS)));
    Database db;
    // Puts db into a defined state before OpenDatabase works on it; a file that was opened is
    // given back by CloseDatabase at the end.
    ResetDatabase(&db);
    OpenDatabase("budget.bin", &db);
    ASSERT_NE(db.records, nullptr);
    FindOptions options;
    // Writable arrays, because the argument list is made of char* as in main and string literals
    // are constant.
    char program[] = "vantelix-find";
    char energy[] = "284.8";
    char* argv[] = {program, energy, NULL};
    ASSERT_EQ(ParseFindArguments(2, argv, &options), "");
    MatchRule rule = MakeMatchRule(&db, options);
    // Corrected energies in hundredths of an eV. Each has four matches at the default tolerance,
    // and the repeated 28480 counts again, so the total is 4 + 4 + 4 = 12.
    uint32_t corrected[] = {28480, 28480, 16190};
    std::vector<std::vector<Match>> matches;
    EXPECT_TRUE(CollectMatches(&db, rule.filter, corrected, 3, 12, &matches));
    EXPECT_EQ(matches[0].size(), 4u);
    EXPECT_EQ(matches[2].size(), 4u);
    // The budget covers all energies together and may be used up exactly: 12 is enough, 11 is not.
    // On failure the list must come back empty, so no caller can take a partial answer for a full
    // one.
    EXPECT_FALSE(CollectMatches(&db, rule.filter, corrected, 3, 11, &matches));
    EXPECT_TRUE(matches.empty());
    CloseDatabase(&db);
}

// The csv a batch gets when each walk may hold budget matches.
std::string AnswerBatchToText(const Database* db, const MatchRule& rule,
                              const std::vector<GivenEnergy>& energies, size_t budget)
{
    const char path[] = "chunks-answer.csv";
    // Binary mode keeps the newlines as they are written, so the texts compare the same on
    // Windows.
    FILE* out = fopen(path, "w+b");
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // string, hence EXPECT and a separate return.
    EXPECT_NE(out, nullptr);
    if (out == NULL)
        return "";
    Printer printer;
    StartAnswers(&printer, *rule.options, out);
    AnswerBatchWithin(&printer, db, rule, energies, budget);
    // The output has to be ended before the stream is closed, because the printer still refers to
    // out.
    EndOutput(&printer);
    fclose(out);
    std::vector<unsigned char> bytes = ReadBytes(path);
    remove(path);
    return std::string(bytes.begin(), bytes.end());
}

// However a batch is cut into walks, its chunks shrinking and growing with
// the matches per energy, every energy gets the answer of one walk over the
// whole batch, in input order, partners found across chunks included.
TEST(Find, ChunksSizedByTheirMatchesKeepEveryAnswer)
{
    std::vector<FixtureRecord> records = FIND_RECORDS;
    // The second Zn 2p line of ZnS, at 1045.10 eV. It gives the 1021.80 record a partner to find,
    // which the common fixture does not have.
    records.push_back({104510, 116, "Zn", "2p1/2", "ZnS"});
    ASSERT_TRUE(WriteBytes("chunks.bin", BuildImage(records)));
    Database db;
    ResetDatabase(&db);
    OpenDatabase("chunks.bin", &db);
    ASSERT_NE(db.records, nullptr);
    // Runs without matches, then with several per energy.
    const struct {
        // Energies in hundredths of an eV with the number of times each is repeated, 103 in all.
        // 500 matches nothing, 29130 and 104510 match one record each, 102180 three, and 28480 and
        // 16190 four, so the load per energy jumps between neighbouring runs.
        uint32_t energy;
        int count;
    } runs[] = {{500, 40},   {28480, 9}, {102180, 5}, {104510, 3},
                {16190, 12}, {500, 30},  {29130, 4}};
    std::vector<GivenEnergy> energies;
    for (const auto& run : runs)
        energies.insert(energies.end(), run.count, GivenEnergy{run.energy, run.energy, 0});
    const std::vector<std::string> modes[] = {
        {"vantelix-find", "-", "--tol", "0.5", "--format", "csv"},
        {"vantelix-find", "--group", "-", "--tol", "0.5", "--format", "csv"}};
    // Copied for each pass because the argument list below points into these strings and needs
    // them writable; args must outlive argv.
    for (std::vector<std::string> args : modes) {
        SCOPED_TRACE(args[1]);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        FindOptions options;
        ASSERT_EQ(ParseFindArguments((int)argv.size(), argv.data(), &options), "");
        MatchRule rule = MakeMatchRule(&db, options);
        // The reference answer: without an effective budget nothing forces the batch to be cut by
        // its matches.
        std::string whole = AnswerBatchToText(&db, rule, energies, SIZE_MAX);
        // The ZnS record at 1021.80 with its partner expected and found at 1045.10. Group rows
        // have no partner columns, so in that mode the text must be missing.
        bool partnerFound =
            whole.find(",ZnS,1021.80,+0.00,105,2p1/2,1045.10,1045.10\n") != std::string::npos;
        EXPECT_EQ(partnerFound, options.mode != MODE_GROUP) << whole;
        // 1 and 2 are less than the four matches that 284.80 has by itself. Such an energy must
        // still get its complete answer, so a budget may shrink a chunk but never cut an answer.
        for (size_t budget : {1, 2, 7, 30})
            EXPECT_EQ(AnswerBatchToText(&db, rule, energies, budget), whole) << "budget " << budget;
    }
    CloseDatabase(&db);
}

// Standard input that cannot be read is status 1 with the reason; when
// descriptor 0 is closed, the data file that takes it is never read as the
// list of energies.
TEST(Find, StandardInputThatCannotBeReadIsReported)
{
    ASSERT_TRUE(WriteBytes("input.bin", BuildImage(FIND_RECORDS)));
#ifndef _WIN32
    // msvcrt reads a write-only stream as an empty one, without an error.
    ASSERT_TRUE(WriteBytes("write-only.txt", {'1', '\n'}));
    // Checks beforehand that the file can be opened this way, since the function below has no
    // check of its own. Append mode keeps the content, a valid energy, so a read that worked would
    // end in success and not in the expected status.
    FILE* writeOnly = fopen("write-only.txt", "ab");
    ASSERT_NE(writeOnly, nullptr);
    ToolRun run = RunToolWithInput(
        [](int argc, char** argv, FILE*, FILE* out, FILE* err) {
            // Takes the place of the input the test helper supplies: reading from a stream opened
            // for appending only fails with an error and does not look like an empty file.
            FILE* in = fopen("write-only.txt", "ab");
            int status = RunFind(argc, argv, in, out, err);
            fclose(in);
            return status;
        },
        {"vantelix-find", "-", "--data", "input.bin"}, "");
    fclose(writeOnly);
    EXPECT_EQ(run.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(run.err.find("vantelix-find: standard input: "), std::string::npos) << run.err;
    remove("write-only.txt");
    ToolRun closed = RunToolWithInput(
        [](int argc, char** argv, FILE*, FILE* out, FILE* err) {
            // A stream whose descriptor is closed: the next open takes its number.
            FILE* in = fdopen(dup(0), "r");
            // Closes the descriptor behind the stream's back. POSIX gives a new file the lowest
            // free number, so the data file can get this one, and reading the stream would then
            // return the data file's bytes.
            close(fileno(in));
            int status = RunFind(argc, argv, in, out, err);
            fclose(in);
            return status;
        },
        {"vantelix-find", "-", "--data", "input.bin"}, "");
    EXPECT_EQ(closed.status, EXIT_TOOL_BAD_DATA);
    EXPECT_NE(closed.err.find("vantelix-find: standard input: "), std::string::npos) << closed.err;
    // A complaint about an input line would mean that bytes of the data file had been read as
    // energies.
    EXPECT_EQ(closed.err.find("input line"), std::string::npos) << closed.err;
#endif
}

TEST(Find, DamagedDataFilesAreRefusedWithTheirReason)
{
    // Each corpus entry pairs a damaged file with the status it must be refused with.
    for (const CorpusEntry& entry : LoadCorpus()) {
        SCOPED_TRACE(entry.file);
        ToolRun run = Find({"284.8", "--data", entry.file});
        EXPECT_EQ(run.status, EXIT_TOOL_BAD_DATA);
        // The reason is taken from the same function that describes a status, so the test follows
        // its wording but still tells one kind of damage from another wherever their descriptions
        // differ.
        EXPECT_NE(run.err.find(DescribeDatabaseStatus(entry.expected)), std::string::npos)
            << run.err;
    }
}
