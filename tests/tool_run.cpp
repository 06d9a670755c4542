#include "tool_run.h"

#include <errno.h>
#include <string.h>

#include <functional>

#include <gtest/gtest.h>

#include "fixture_image.h"

namespace
{

// A folder of the running test's own, so that no capture depends on a
// temporary-file service or collides with a test running in parallel.
std::string CaptureFolder()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != NULL ? std::string(test->test_suite_name()) + "." + test->name()
                                    : std::string("outside-a-test");
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return "capture-" + name;
}

// Opens a scratch file for reading and writing; null, with a test failure
// saying why, when it cannot.
FILE* OpenScratch(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "w+b");
    if (file == NULL)
        ADD_FAILURE() << "cannot create " << path << ": " << strerror(errno);
    return file;
}

std::string ReadBack(FILE* stream)
{
    std::string text;
    if (stream == NULL)
        return text;
    rewind(stream);
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0)
        text.append(chunk, got);
    return text;
}

struct Scratch {
    std::string folder;
    FILE* in;
    FILE* out;
    FILE* err;
};

bool OpenCapture(Scratch* scratch, const std::string& input)
{
    scratch->folder = CaptureFolder();
    if (!MakeTestFolder(scratch->folder)) {
        ADD_FAILURE() << "cannot create " << scratch->folder << ": " << strerror(errno);
        return false;
    }
    scratch->in = OpenScratch(scratch->folder + "/in");
    scratch->out = OpenScratch(scratch->folder + "/out");
    scratch->err = OpenScratch(scratch->folder + "/err");
    if (scratch->in == NULL || scratch->out == NULL || scratch->err == NULL)
        return false;
    if (fwrite(input.data(), 1, input.size(), scratch->in) != input.size() ||
        fflush(scratch->in) != 0) {
        ADD_FAILURE() << "cannot write the input of the tool: " << strerror(errno);
        return false;
    }
    rewind(scratch->in);
    return true;
}

void CloseCapture(Scratch* scratch)
{
    FILE* files[] = {scratch->in, scratch->out, scratch->err};
    const char* names[] = {"/in", "/out", "/err"};
    for (int i = 0; i < 3; i++) {
        if (files[i] != NULL)
            fclose(files[i]);
        remove((scratch->folder + names[i]).c_str());
    }
    RemoveTestFolder(scratch->folder);
}

// Runs a tool with its arguments as argv and captures what it writes.
ToolRun Capture(std::vector<std::string> args, const std::string& input,
                const std::function<int(int, char**, FILE*, FILE*, FILE*)>& tool)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(NULL);
    ToolRun run = {-1, "", ""};
    Scratch scratch = {"", NULL, NULL, NULL};
    if (OpenCapture(&scratch, input)) {
        run.status = tool((int)args.size(), argv.data(), scratch.in, scratch.out, scratch.err);
        run.out = ReadBack(scratch.out);
        run.err = ReadBack(scratch.err);
    }
    CloseCapture(&scratch);
    return run;
}

} // namespace

ToolRun RunTool(ToolFunction tool, std::vector<std::string> args)
{
    return Capture(args, "", [&](int argc, char** argv, FILE*, FILE* out, FILE* err) {
        return tool(argc, argv, out, err);
    });
}

ToolRun RunToolWithInput(ToolWithInput tool, std::vector<std::string> args,
                         const std::string& input)
{
    return Capture(args, input, tool);
}

ToolRun RunToolOnStreams(ToolWithInput tool, std::vector<std::string> args, FILE* in, FILE* out)
{
    ToolRun run = Capture(args, "", [&](int argc, char** argv, FILE*, FILE*, FILE* err) {
        return tool(argc, argv, in, out, err);
    });
    run.out.clear();
    return run;
}

namespace
{

// One line's fields; "" inside a quoted field is one quote.
std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t at = 0; at < line.size(); at++) {
        char c = line[at];
        if (c == '"' && quoted && at + 1 < line.size() && line[at + 1] == '"')
            fields.back() += line[++at];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

} // namespace

std::vector<CsvRow> ReadCsv(const std::string& csv)
{
    std::vector<CsvRow> rows;
    std::vector<std::string> header = SplitCsvLine(csv.substr(0, csv.find('\n')));
    size_t start = csv.find('\n') + 1;
    for (size_t end; (end = csv.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> fields = SplitCsvLine(csv.substr(start, end - start));
        EXPECT_EQ(fields.size(), header.size()) << csv.substr(start, end - start);
        CsvRow row;
        for (size_t i = 0; i < fields.size() && i < header.size(); i++)
            row[header[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}
