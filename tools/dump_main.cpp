#include "commands.h"

int main(int argc, char** argv)
{
    return RunDump(argc, argv, stdout, stderr);
}
