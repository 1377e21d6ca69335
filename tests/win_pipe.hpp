#pragma once
// For the Windows test helpers: what a pipe holds now, without waiting for more.
#include <windows.h>

#include <string>

// Appends what `from` holds to `out`; false once the pipe has no writer left and is empty.
inline bool take_output(HANDLE from, std::string& out)
{
    DWORD waiting = 0;
    while (PeekNamedPipe(from, nullptr, 0, nullptr, &waiting, nullptr) != 0) {
        if (waiting == 0) {
            return true;
        }
        char chunk[512];
        DWORD got = 0;
        if (ReadFile(from, chunk, waiting < sizeof chunk ? waiting : sizeof chunk, &got, nullptr) ==
            0) {
            return false;
        }
        out.append(chunk, got);
    }
    return false;
}
