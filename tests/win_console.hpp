#pragma once
// For the Windows test helpers: the console's input, and keys typed into it as a user would.
#include <windows.h>

inline HANDLE console_in(BOOL inheritable = FALSE)
{
    SECURITY_ATTRIBUTES inheritance{sizeof inheritance, nullptr, inheritable};
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inheritance, OPEN_EXISTING, 0, nullptr);
}

inline bool type_key(HANDLE in, wchar_t c)
{
    INPUT_RECORD key[2]{};
    for (int i = 0; i < 2; ++i) {
        key[i].EventType = KEY_EVENT;
        key[i].Event.KeyEvent.bKeyDown = i == 0;
        key[i].Event.KeyEvent.wRepeatCount = 1;
        key[i].Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
        key[i].Event.KeyEvent.uChar.UnicodeChar = c;
    }
    DWORD written = 0;
    return WriteConsoleInputW(in, key, 2, &written) != 0;
}
