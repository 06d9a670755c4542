#include "find.h"

int main(int argc, char** argv)
{
    return RunFind(argc, argv, stdin, stdout, stderr);
}
