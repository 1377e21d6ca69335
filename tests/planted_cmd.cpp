// Stands in for a cmd.exe planted where the program is run; the program must never start it.
#include <cstdio>

int main()
{
    std::puts("PLANTED");
    return 0;
}
