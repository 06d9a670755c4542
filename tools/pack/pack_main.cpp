#include "console.h"
#include "pack.h"

int main(int argc, char** argv)
{
    PrepareConsoleOutput();
    return RunPack(argc, argv, stdout, stderr);
}
