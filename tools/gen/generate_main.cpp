#include "console.h"
#include "generate.h"

int main(int argc, char** argv)
{
    PrepareConsoleOutput();
    return RunGenerate(argc, argv, stdout, stderr);
}
