// Each tool's usage text exists once, in the program: docs/options.md shows it
// as the output of `PROGRAM --help`, and this test keeps the two the same.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "dump.h"
#include "pack.h"
#include "find.h"
#include "fixture_image.h"
#include "generate.h"
#include "tool_run.h"
#include "vantelix_version.h"

namespace
{

// Every tool, run by one of the two kinds of entry function.
struct ToolEntry {
    const char* program;
    ToolFunction run;
    ToolWithInput runWithInput;
};

const ToolEntry TOOLS[] = {
    {"vantelix-pack", RunPack, NULL},
    {"vantelix-dump", RunDump, NULL},
    {"vantelix-gen", RunGenerate, NULL},
    {"vantelix-find", NULL, RunFind},
};

ToolRun RunHelp(const ToolEntry& tool)
{
    std::vector<std::string> args = {tool.program, "--help"};
    if (tool.run != NULL)
        return RunTool(tool.run, args);
    return RunToolWithInput(tool.runWithInput, args, "");
}

// The docs' block for a tool, exactly as it must appear there.
std::string HelpBlock(const std::string& program, const std::string& help)
{
    return "```text\n$ " + program + " --help\n" + help + "```\n";
}

// The page of the tools' options, copied beside the tests with the rest of docs/.
const char OPTIONS_PAGE[] = "docs/options.md";

std::string ReadOptionsPage()
{
    std::vector<unsigned char> bytes = ReadBytes(OPTIONS_PAGE);
    return std::string(bytes.begin(), bytes.end());
}

// The tool programs the build makes, as CMake names them: "a,b,c".
std::set<std::string> BuiltTools()
{
    std::set<std::string> names;
    std::stringstream list(VANTELIX_TOOL_PROGRAMS);
    std::string name;
    while (std::getline(list, name, ','))
        names.insert(name);
    return names;
}

} // namespace

TEST(Usage, EveryToolIsCheckedHere)
{
    std::set<std::string> checked;
    for (const ToolEntry& tool : TOOLS)
        checked.insert(tool.program);
    EXPECT_EQ(checked, BuiltTools()) << "add each new tool to TOOLS in " << __FILE__;
}

TEST(Usage, HelpGoesToStandardOutputAndTheDocsShowItWhole)
{
    std::string page = ReadOptionsPage();
    ASSERT_FALSE(page.empty()) << OPTIONS_PAGE << " is not beside the tests";
    for (const ToolEntry& tool : TOOLS) {
        SCOPED_TRACE(tool.program);
        ToolRun help = RunHelp(tool);
        EXPECT_EQ(help.status, EXIT_TOOL_OK);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + tool.program, 0), 0u) << help.out;
        std::string block = HelpBlock(tool.program, help.out);
        EXPECT_TRUE(page.find(block) != std::string::npos)
            << OPTIONS_PAGE
            << " must show the usage text as printed (scripts/update-docs.sh rewrites\n"
            << "the blocks), in this block:\n"
            << block;
    }
}

TEST(Usage, EveryToolNamesItselfAndTheOneVersion)
{
    for (const ToolEntry& tool : TOOLS) {
        SCOPED_TRACE(tool.program);
        std::vector<std::string> args = {tool.program, "--version", "--no-such-option"};
        ToolRun version = tool.run != NULL ? RunTool(tool.run, args)
                                           : RunToolWithInput(tool.runWithInput, args, "");
        EXPECT_EQ(version.status, EXIT_TOOL_OK);
        EXPECT_EQ(version.out,
                  std::string(tool.program) + " (Vantelix) " VANTELIX_VERSION_SHORT "\n");
        EXPECT_EQ(version.err, "");
    }
}

// --name=value is the same as --name value, in every tool that takes a value.
TEST(Usage, AValueMayFollowItsOptionAfterAnEqualsSign)
{
    EXPECT_EQ(RunTool(RunGenerate, {"vantelix-gen", "--seed=7", "20"}).out,
              RunTool(RunGenerate, {"vantelix-gen", "--seed", "7", "20"}).out);
    const std::string table = "element,line,formula,energy_eV,detail_code\nC,1s,C\xE9,284.20,0\n";
    ASSERT_TRUE(WriteBytes("equals.csv", std::vector<unsigned char>(table.begin(), table.end())));
    ToolRun spaced = RunTool(RunPack, {"vantelix-pack", "--encoding", "cp1252", "equals.csv", "-"});
    ToolRun joined = RunTool(RunPack, {"vantelix-pack", "--encoding=cp1252", "equals.csv", "-"});
    EXPECT_EQ(joined.status, EXIT_TOOL_OK) << joined.err;
    EXPECT_EQ(joined.out, spaced.out);
    ToolRun bad = RunTool(RunPack, {"vantelix-pack", "--encoding=latin9", "equals.csv", "-"});
    EXPECT_EQ(bad.status, EXIT_TOOL_USAGE);
    EXPECT_NE(bad.err.find("--encoding must be utf-8 or cp1252, not latin9"), std::string::npos);
    remove("equals.csv");
}

TEST(Usage, TheDocsShowNoHelpOfAToolThatIsNotBuilt)
{
    std::string page = ReadOptionsPage();
    std::set<std::string> built = BuiltTools();
    const std::string opening = "```text\n$ ";
    for (size_t at = page.find(opening); at != std::string::npos; at = page.find(opening, at + 1)) {
        std::string command = page.substr(
            at + opening.size(), page.find('\n', at + opening.size()) - at - opening.size());
        const std::string suffix = " --help";
        if (command.size() <= suffix.size() ||
            command.compare(command.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string program = command.substr(0, command.size() - suffix.size());
        EXPECT_EQ(built.count(program), 1u) << OPTIONS_PAGE << " shows the help of " << program;
    }
}
