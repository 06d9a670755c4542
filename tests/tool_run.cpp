#include "tool_run.h"

#include <functional>

static std::string ReadStream(FILE* stream)
{
    std::string text;
    rewind(stream);
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0)
        text.append(chunk, got);
    fclose(stream);
    return text;
}

// Runs a tool with its arguments as argv and captures what it writes.
static ToolRun Capture(std::vector<std::string> args,
                       const std::function<int(int, char**, FILE*, FILE*)>& tool)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(NULL);
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    ToolRun run;
    run.status = tool((int)args.size(), argv.data(), out, err);
    run.out = ReadStream(out);
    run.err = ReadStream(err);
    return run;
}

ToolRun RunTool(ToolFunction tool, std::vector<std::string> args)
{
    return Capture(args, tool);
}

ToolRun RunToolWithInput(ToolWithInput tool, std::vector<std::string> args,
                         const std::string& input)
{
    FILE* in = tmpfile();
    fwrite(input.data(), 1, input.size(), in);
    rewind(in);
    ToolRun run = Capture(args, [&](int argc, char** argv, FILE* out, FILE* err) {
        return tool(argc, argv, in, out, err);
    });
    fclose(in);
    return run;
}
