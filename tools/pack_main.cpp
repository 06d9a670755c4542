#include "commands.h"
#include "console.h"

int main(int argc, char** argv)
{
    PrepareConsoleOutput();
    return RunPack(argc, argv, stdout, stderr);
}
