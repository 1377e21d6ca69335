// The C library's own reading, for comparison: four scanf("%d") reads.
#include <cstdio>

int main()
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        if (std::scanf("%d", &value) != 1) {
            return 1;
        }
    }
    return 0;
}
