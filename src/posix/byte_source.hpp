#pragma once

#include <cstdio>

// The reader's next byte; one thread, so no stream locking.
inline int next_byte(std::FILE* in)
{
    return getc_unlocked(in);
}
