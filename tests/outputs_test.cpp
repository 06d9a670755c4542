// Where the tools' outputs go: through links to the file they lead to, to
// standard output by any of its names, into a named pipe as a stream, and
// never over a file the same run reads, a folder or a device.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "commands.h"
#include "dump.h"
#include "find.h"
#include "fixture_image.h"
#include "pack.h"
#include "tool_run.h"

namespace
{

std::string ReadText(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
}

// The bytes vantelix-pack makes of the demonstration table.
std::vector<unsigned char> PackedDemonstration()
{
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", "expected-demo.bin"});
    EXPECT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
    std::vector<unsigned char> bytes = ReadBytes("expected-demo.bin");
    remove("expected-demo.bin");
    return bytes;
}

// A survey of three peaks against the demonstration data, its picture to svg.
ToolRun DrawSurvey(const std::string& data, const std::string& svg)
{
    return RunToolWithInput(
        RunFind, {"vantelix-find", "--survey", "706.8,52.8,1.0", "--data", data, "--svg", svg}, "");
}

} // namespace

// Standard input that is the data file is refused by its identity, also on
// Windows, where the inode number the check once used is always 0.
TEST(ToolOutput, TheDataFileOnStandardInputIsNotReadAsEnergies)
{
    ASSERT_TRUE(WriteBytes("stdin-data.bin", BuildImage({{28480, 0, "C", "1s", "C"}})));
    FILE* in = fopen("stdin-data.bin", "rb");
    ASSERT_NE(in, nullptr);
    FILE* out = fopen("stdin-data-out.txt", "w+b");
    ASSERT_NE(out, nullptr);
    ToolRun run =
        RunToolOnStreams(RunFind, {"vantelix-find", "-", "--data", "stdin-data.bin"}, in, out);
    fclose(in);
    fclose(out);
    EXPECT_EQ(run.status, EXIT_TOOL_BAD_DATA);
    EXPECT_EQ(run.err, "vantelix-find: standard input: is the data file stdin-data.bin, not a "
                       "list of energies\n");
    remove("stdin-data-out.txt");
    remove("stdin-data.bin");
}

// Every output is compared with every file the run reads, by identity: the
// picture with the data file and the peak list on standard input, standard
// output with both, and dump's standard output with the file it dumps.
TEST(ToolOutput, NoOutputReplacesAFileTheRunReads)
{
    ASSERT_TRUE(WriteBytes("read.bin", BuildImage({{70680, 0, "Fe", "2p3/2", "Fe"}})));
    WriteText("peaks.txt", "706.8\n");
    struct ClashCase {
        const char* name;
        ToolWithInput tool;
        std::vector<std::string> args;
        const char* in;  // the file on standard input, or NULL
        const char* out; // the file on standard output (appended to)
        const char* message;
    } cases[] = {
        {"the picture named as the peak list read from standard input",
         RunFind,
         {"vantelix-find", "--survey", "-", "--data", "read.bin", "--svg", "peaks.txt"},
         "peaks.txt",
         "clash-out.txt",
         "vantelix-find: peaks.txt: the picture would replace the file on standard input\n"},
        {"find's standard output appended to its peak list",
         RunFind,
         {"vantelix-find", "-", "--data", "read.bin"},
         "peaks.txt",
         "peaks.txt",
         "vantelix-find: standard output is the file on standard input; nothing written\n"},
        {"find's standard output appended to the data file",
         RunFind,
         {"vantelix-find", "706.8", "--data", "read.bin"},
         NULL,
         "read.bin",
         "vantelix-find: standard output is the data file; nothing written\n"},
        {"the picture written to standard output, which is the data file",
         RunFind,
         {"vantelix-find", "--survey", "706.8", "--data", "read.bin", "--svg", "-"},
         NULL,
         "read.bin",
         "vantelix-find: standard output is the data file; nothing written\n"},
        {"dump's standard output appended to the file it dumps",
         [](int argc, char** argv, FILE*, FILE* out, FILE* err) {
             return RunDump(argc, argv, out, err);
         },
         {"vantelix-dump", "read.bin"},
         NULL,
         "read.bin",
         "vantelix-dump: standard output is the data file; nothing written\n"},
    };
    std::vector<unsigned char> data = ReadBytes("read.bin");
    for (const ClashCase& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* in = c.in != NULL ? fopen(c.in, "rb") : NULL;
        FILE* out = fopen(c.out, "ab");
        ASSERT_NE(out, nullptr);
        ToolRun run = RunToolOnStreams(c.tool, c.args, in, out);
        if (in != NULL)
            fclose(in);
        fclose(out);
        EXPECT_EQ(run.status, EXIT_TOOL_USAGE);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(ReadText("peaks.txt"), "706.8\n");
        EXPECT_EQ(ReadBytes("read.bin"), data);
    }
    remove("clash-out.txt");
    remove("peaks.txt");
    remove("read.bin");
}

// "-" is standard output for pack's data file and find's picture; with the
// picture there, find leaves its table out.
TEST(ToolOutput, ADashIsStandardOutput)
{
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", "-"});
    ASSERT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
    std::vector<unsigned char> packed(pack.out.begin(), pack.out.end());
    EXPECT_EQ(packed, PackedDemonstration());
    ASSERT_TRUE(WriteBytes("dash-demo.bin", packed));
    ToolRun picture = DrawSurvey("dash-demo.bin", "-");
    EXPECT_EQ(picture.status, EXIT_TOOL_OK) << picture.err;
    EXPECT_EQ(picture.out.compare(0, 5, "<?xml"), 0) << picture.out.substr(0, 80);
    EXPECT_EQ(picture.out.find("Rank  Element  Score"), std::string::npos)
        << "the table is left out";
    remove("dash-demo.bin");
}

#ifdef _WIN32
// Device names stand for devices in every folder and with any extension;
// each is refused from what it is, never opened for writing.
TEST(ToolOutput, WindowsDeviceNamesAreNotRegularFiles)
{
    for (const char* name :
         {"NUL", "nul.svg", "CON", "sub\\con.bin", "COM1", "LPT9.txt", "CONOUT$", "\\\\.\\NUL"}) {
        SCOPED_TRACE(name);
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", name});
        EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
        EXPECT_EQ(pack.err, std::string("vantelix-pack: ") + name +
                                ": cannot write the file: not a regular file (a device)\n");
    }
    // The picture once said "the system refused it" for these.
    ASSERT_TRUE(WriteBytes("device-demo.bin", PackedDemonstration()));
    for (const char* name : {"NUL", "CON"}) {
        SCOPED_TRACE(name);
        ToolRun picture = DrawSurvey("device-demo.bin", name);
        EXPECT_EQ(picture.status, EXIT_TOOL_BAD_DATA);
        EXPECT_EQ(picture.err,
                  std::string("vantelix-find: ") + name + ": not a regular file (a device)\n");
    }
    remove("device-demo.bin");
}
#else
// A link stays a link: what it leads to is written, beside its final target,
// through any chain of links, relative or absolute, and a link that leads
// nowhere gets its target made.
TEST(ToolOutput, LinksAreWrittenThroughAndStayLinks)
{
    std::vector<unsigned char> expected = PackedDemonstration();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    MakeTestFolder("through");
    MakeTestFolder("through/shared");
    MakeTestFolder("through/out");
    struct LinkCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it says
        std::string output;
        std::string target; // the file that must hold the output afterwards
    } cases[] = {
        {"a relative link to a shared file",
         {{"through/out/linked.bin", "../shared/Vantelix.bin"}},
         "through/out/linked.bin",
         "through/shared/Vantelix.bin"},
        {"a chain of absolute links",
         {{"through/out/chain.bin", here + "/through/out/hop.bin"},
          {"through/out/hop.bin", here + "/through/shared/Vantelix.bin"}},
         "through/out/chain.bin",
         "through/shared/Vantelix.bin"},
        {"a link into a linked folder",
         {{"through/folder-link", "shared"},
          {"through/out/via.bin", "../folder-link/Vantelix.bin"}},
         "through/out/via.bin",
         "through/shared/Vantelix.bin"},
        {"a link that leads nowhere",
         {{"through/out/dangling.bin", "../shared/new.bin"}},
         "through/out/dangling.bin",
         "through/shared/new.bin"},
        // A backslash is part of a name here, not a folder's end.
        {"a link to a name with a backslash",
         {{"through/out/back.bin", "../shared/a\\b.bin"}},
         "through/out/back.bin",
         "through/shared/a\\b.bin"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText("through/shared/Vantelix.bin", "old");
        for (const auto& link : c.links) {
            remove(link.first.c_str()); // what an interrupted run left
            ASSERT_EQ(symlink(link.second.c_str(), link.first.c_str()), 0) << strerror(errno);
        }
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", c.output});
        EXPECT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
        EXPECT_EQ(ReadBytes(c.target), expected);
        for (const auto& link : c.links) {
            char text[4096];
            ssize_t length = readlink(link.first.c_str(), text, sizeof text);
            ASSERT_GT(length, 0) << link.first << " is a link no more";
            EXPECT_EQ(std::string(text, (size_t)length), link.second);
            remove(link.first.c_str());
        }
        remove(c.target.c_str());
    }
    // The picture follows the same rule.
    ASSERT_TRUE(WriteBytes("through/demo.bin", expected));
    remove("through/picture.svg");
    ASSERT_EQ(symlink("shared/picture.svg", "through/picture.svg"), 0);
    WriteText("through/shared/picture.svg", "old");
    ToolRun picture = DrawSurvey("through/demo.bin", "through/picture.svg");
    EXPECT_EQ(picture.status, EXIT_TOOL_OK) << picture.err;
    EXPECT_EQ(ReadText("through/shared/picture.svg").compare(0, 5, "<?xml"), 0);
    struct stat info;
    EXPECT_EQ(lstat("through/picture.svg", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    for (const char* path : {"through/picture.svg", "through/shared/picture.svg",
                             "through/demo.bin", "through/shared/Vantelix.bin"})
        remove(path);
    for (const char* folder : {"through/shared", "through/out", "through"})
        RemoveTestFolder(folder); // fails, and the test too, if a temporary was left
    EXPECT_NE(stat("through", &info), 0) << "a file was left in through/";
}

// Names that cannot be replaced by a renamed file are refused before the
// input is read, with the reason, and nothing is made or changed.
TEST(ToolOutput, NamesThatCannotBeReplacedAreRefused)
{
    const char* const made[] = {"refused/loop-a",  "refused/loop-b", "refused/self",
                                "refused/nowhere", "refused/fifo",   "refused/plain.txt"};
    for (const char* path : made)
        remove(path); // what an interrupted run left
    MakeTestFolder("refused");
    MakeTestFolder("refused/folder");
    ASSERT_EQ(symlink("loop-b", "refused/loop-a"), 0);
    ASSERT_EQ(symlink("loop-a", "refused/loop-b"), 0);
    ASSERT_EQ(symlink("self", "refused/self"), 0);
    ASSERT_EQ(symlink("no-such-folder/x.bin", "refused/nowhere"), 0);
    ASSERT_EQ(mkfifo("refused/fifo", 0600), 0);
    WriteText("refused/plain.txt", "keep");
    FILE* open = fopen("refused/plain.txt", "rb");
    ASSERT_NE(open, nullptr);
    std::string descriptor = "/proc/self/fd/" + std::to_string(fileno(open));
    struct RefusedCase {
        std::string output;
        std::string reason;
    } cases[] = {
        {"refused/folder", "not a regular file (a directory)"},
        {"/dev/zero", "not a regular file (a device)"},
        {"refused/loop-a", strerror(ELOOP)},
        {"refused/self", strerror(ELOOP)},
        {"refused/nowhere", strerror(ENOENT)},
        {"refused/plain.txt/x.bin", strerror(ENOTDIR)},
        {"", "an empty name"},
        // Without a reader the open would wait forever.
        {"refused/fifo", "a named pipe with no reader"},
#ifdef __linux__
        {descriptor, "an open descriptor other than standard output; name the file itself"},
#endif
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.output);
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", c.output});
        EXPECT_EQ(pack.status, EXIT_TOOL_BAD_DATA);
        EXPECT_EQ(pack.err,
                  "vantelix-pack: " + c.output + ": cannot write the file: " + c.reason + "\n");
    }
    fclose(open);
    EXPECT_EQ(ReadText("refused/plain.txt"), "keep");
    for (const char* path : made)
        remove(path);
    RemoveTestFolder("refused/folder");
    RemoveTestFolder("refused"); // fails, and the test too, if anything was made there
    struct stat info;
    EXPECT_NE(stat("refused", &info), 0) << "a file was left in refused/";
}

// The same file by another name (a hard link, a symbolic link) is the
// input still.
TEST(ToolOutput, AnInputByAnotherNameIsStillTheInput)
{
    const char* const made[] = {"named.csv", "hard-named.csv", "soft-named.csv", "named.bin",
                                "soft-named.bin"};
    for (const char* path : made)
        remove(path); // what an interrupted run left
    WriteText("named.csv", ReadText("elements.csv"));
    ASSERT_EQ(link("named.csv", "hard-named.csv"), 0);
    ASSERT_EQ(symlink("named.csv", "soft-named.csv"), 0);
    for (const char* output : {"hard-named.csv", "soft-named.csv"}) {
        SCOPED_TRACE(output);
        ToolRun pack = RunTool(RunPack, {"vantelix-pack", "named.csv", output});
        EXPECT_EQ(pack.status, EXIT_TOOL_USAGE);
        EXPECT_EQ(pack.err, std::string("vantelix-pack: ") + output +
                                ": the output is the input; nothing written\n");
    }
    EXPECT_EQ(ReadText("named.csv"), ReadText("elements.csv"));
    ASSERT_TRUE(WriteBytes("named.bin", PackedDemonstration()));
    ASSERT_EQ(symlink("named.bin", "soft-named.bin"), 0);
    ToolRun picture = DrawSurvey("soft-named.bin", "named.bin");
    EXPECT_EQ(picture.status, EXIT_TOOL_USAGE);
    EXPECT_EQ(picture.err, "vantelix-find: named.bin: the picture would replace the data file\n");
    for (const char* path : made)
        remove(path);
}

// Any name of standard output is standard output: it is written there as a
// stream, never replaced by a renamed file (which once made a temporary file
// in /dev and renamed it over the system's /dev/stdout link).
TEST(ToolOutput, EveryNameOfStandardOutputIsWrittenAsAStream)
{
    std::vector<unsigned char> expected = PackedDemonstration();
    FILE* out = fopen("stdout-file.bin", "w+b");
    ASSERT_NE(out, nullptr);
    struct stat before;
    ASSERT_EQ(fstat(fileno(out), &before), 0);
    std::string names[] = {"-", "stdout-file.bin", "/dev/fd/" + std::to_string(fileno(out))};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(ftruncate(fileno(out), 0), 0);
        rewind(out);
        ToolRun pack = RunToolOnStreams([](int argc, char** argv, FILE*, FILE* stream,
                                           FILE* err) { return RunPack(argc, argv, stream, err); },
                                        {"vantelix-pack", "elements.csv", name}, NULL, out);
        EXPECT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
        EXPECT_EQ(ReadBytes("stdout-file.bin"), expected);
        struct stat after;
        ASSERT_EQ(stat("stdout-file.bin", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written";
    }
    fclose(out);
    remove("stdout-file.bin");
}

// A named pipe with a reader is written as a stream: the reader gets the
// whole data file and the pipe stays a pipe.
TEST(ToolOutput, ANamedPipeIsWrittenAsAStream)
{
    std::vector<unsigned char> expected = PackedDemonstration();
    ASSERT_LT(expected.size(), 65536u) << "the pipe's buffer must hold it";
    remove("stream-fifo");
    ASSERT_EQ(mkfifo("stream-fifo", 0600), 0);
    int reader = open("stream-fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0) << strerror(errno);
    ToolRun pack = RunTool(RunPack, {"vantelix-pack", "elements.csv", "stream-fifo"});
    EXPECT_EQ(pack.status, EXIT_TOOL_OK) << pack.err;
    std::vector<unsigned char> got(expected.size() + 1);
    ssize_t length = read(reader, got.data(), got.size());
    close(reader);
    ASSERT_GE(length, 0);
    got.resize((size_t)length);
    EXPECT_EQ(got, expected);
    struct stat info;
    ASSERT_EQ(lstat("stream-fifo", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    remove("stream-fifo");
}
#endif
