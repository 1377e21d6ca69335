#pragma once
// Starts the program under test for the Windows test helpers, with the given startup; says why
// when it cannot.
#include <windows.h>

#include <cstdio>
#include <string>

inline bool start_child(const wchar_t* exe, STARTUPINFOW& startup, PROCESS_INFORMATION& child,
                        DWORD flags = 0)
{
    std::wstring command = L"\"" + std::wstring(exe) + L"\"";
    if (CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                       &startup, &child) == 0) {
        std::fprintf(stderr, "cannot start the program: %lu\n", GetLastError());
        return false;
    }
    return true;
}
