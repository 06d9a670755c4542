#include "commands.h"
#include "console.h"

int main(int argc, char** argv)
{
    PrepareConsoleOutput();
    return RunDump(argc, argv, stdout, stderr);
}
