#pragma once

#include <cstdio>

// After getc's EOF: waits and reads again when stdin merely had no byte ready.
int byte_after_end(std::FILE* in);

// The reader's next byte; one thread, so no stream locking.
inline int next_byte(std::FILE* in)
{
    int c = getc_unlocked(in);
    return c != EOF ? c : byte_after_end(in);
}

inline bool input_failed(std::FILE* in)
{
    return std::ferror(in) != 0;
}
