#include "console.h"
#include "find.h"

int main(int argc, char** argv)
{
    PrepareConsoleOutput();
    return RunFind(argc, argv, stdin, stdout, stderr);
}
