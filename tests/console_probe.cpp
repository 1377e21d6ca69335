// Runs a program on its console and prints what the console's screen then holds, one row a line,
// as hexadecimal UTF-16 units, so that a test sees the characters themselves. Before the program
// starts it may type a line into the console (UNITS, hexadecimal UTF-16, then Enter); with a FILE
// the program's standard input is that file instead. Once the hold text shows, it says whether the
// pause still waits 2 s on, and presses a key.
//   console_probe EXE (--stdin FILE | [--no-echo] UNITS...)
#include "win_child.hpp"
#include "win_console.hpp"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{

// The screen's rows up to the last one written, each cut after its last non-blank cell.
std::wstring screen()
{
    HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    std::wstring rows;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ReadConsoleOutputCharacterW(out, row.data(), static_cast<DWORD>(row.size()), {0, y}, &got);
        row.resize(got);
        std::size_t end = row.find_last_not_of(L' ');
        rows += row.substr(0, end == std::wstring::npos ? 0 : end + 1) + L'\n';
    }
    CloseHandle(out);
    return rows;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fputs("usage: console_probe EXE (--stdin FILE | [--no-echo] UNITS...)\n", stderr);
        return 2;
    }
    HANDLE in = console_in();
    // The program on the console whatever this one's own streams are: its report goes to stdout.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    startup.hStdError = startup.hStdOutput;
    // --no-echo: the console's echo off before the program starts, as a script may leave it.
    int first_unit = 2;
    if (argc > 2 && std::wcscmp(argv[2], L"--no-echo") == 0) {
        DWORD mode = 0;
        GetConsoleMode(in, &mode);
        SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
        first_unit = 3;
    }
    bool from_file = argc == 4 && std::wcscmp(argv[2], L"--stdin") == 0;
    if (from_file) {
        startup.hStdInput = CreateFileW(argv[3], GENERIC_READ, FILE_SHARE_READ, &inherited,
                                        OPEN_EXISTING, 0, nullptr);
    } else {
        startup.hStdInput = console_in(TRUE);
        for (int i = first_unit; i < argc; ++i) {
            type_key(in, static_cast<wchar_t>(std::wcstoul(argv[i], nullptr, 16)));
        }
        type_key(in, L'\r');
    }
    PROCESS_INFORMATION child{};
    if (!start_child(argv[1], startup, child)) {
        return 2;
    }
    // A key for the hold, once its text shows.
    const wchar_t HOLD[] = L"\x8BF7\x6309\x4EFB\x610F\x952E\x7EE7\x7EED";
    DWORD give_up = GetTickCount() + 30000;
    while (!from_file && WaitForSingleObject(child.hProcess, 50) == WAIT_TIMEOUT) {
        if (screen().find(HOLD) != std::wstring::npos) {
            // Whether the pause waits for the key, or ends by itself on what was left unread. A
            // pause that waits does so for good, so a long look cannot mistake it; one that ends
            // does so once wine has started cmd, well within this.
            std::puts(WaitForSingleObject(child.hProcess, 2000) == WAIT_TIMEOUT ? "held"
                                                                                : "not held");
            type_key(in, L'x');
            break;
        }
        if (GetTickCount() > give_up) {
            std::fputs("the hold text never came\n", stderr);
            TerminateProcess(child.hProcess, 2);
            return 2;
        }
    }
    WaitForSingleObject(child.hProcess, 30000);
    for (wchar_t c : screen()) {
        if (c == L'\n') {
            std::printf("\n");
        } else {
            std::printf("%04x ", static_cast<unsigned>(c));
        }
    }
    return 0;
}
