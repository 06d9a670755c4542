#include "commands.h"

int main(int argc, char** argv)
{
    return RunPack(argc, argv, stdout, stderr);
}
