#include "console.h"
#include "pack.h"

int main(int argc, char** argv)
{
    PrepareConsoleOutput();
    return RunPackWithInput(argc, argv, stdin, stdout, stderr);
}
