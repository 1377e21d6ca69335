// Types a line into its console whose surrogate pair falls across the program's 256-character
// console read, then runs the program on that console.
//   split_pair EXE
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        return 2;
    }
    // The pair's high half is the 256th character.
    std::wstring line = L"85" + std::wstring(252, L' ') + L"a\xD83D\xDE00\r";
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    for (wchar_t c : line) {
        INPUT_RECORD key[2]{};
        for (int i = 0; i < 2; ++i) {
            key[i].EventType = KEY_EVENT;
            key[i].Event.KeyEvent.bKeyDown = i == 0;
            key[i].Event.KeyEvent.wRepeatCount = 1;
            key[i].Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
            key[i].Event.KeyEvent.uChar.UnicodeChar = c;
        }
        DWORD written = 0;
        if (WriteConsoleInputW(in, key, 2, &written) == 0) {
            return 2;
        }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    if (CreateProcessW(argv[1], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &child) == 0) {
        return 2;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}
