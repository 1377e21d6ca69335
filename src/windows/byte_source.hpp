#pragma once

#include <cstdio>

// msvcrt has no getc_unlocked; its text mode already turns CR LF into LF and ends at Ctrl+Z.
inline int next_byte(std::FILE* in)
{
    return std::getc(in);
}
