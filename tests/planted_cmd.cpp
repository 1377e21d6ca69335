// Stands in for a cmd.exe: says that it ran, and with what command line.
#include <windows.h>

#include <cstdio>

int main()
{
    std::printf("PLANTED %ls\n", GetCommandLineW());
    return 0;
}
