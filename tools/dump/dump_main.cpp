#include "console.h"
#include "dump.h"

int main(int argc, char** argv)
{
    PrepareConsoleOutput();
    return RunDump(argc, argv, stdout, stderr);
}
