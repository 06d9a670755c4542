#include "generate.h"

int main(int argc, char** argv)
{
    return RunGenerate(argc, argv, stdout, stderr);
}
