// The hold on Windows: the command interpreter's pause, with a fresh key and nothing after it.
#include "console.hpp"

#include "byte_source.hpp"
#include "stream_kind.hpp"

#include <cstdlib>
#include <process.h>

namespace
{

constexpr DWORD QUIET_MS = 100;
constexpr DWORD MOST_MS = 1000;

// Searching for cmd.exe would find one planted in the current folder first.
void run_pause()
{
    const char* comspec = std::getenv("COMSPEC");
    if (comspec != nullptr && *comspec != '\0') {
        static_cast<void>(std::system("pause"));
        return;
    }
    wchar_t path[MAX_PATH + 16];
    const wchar_t NAME[] = L"\\cmd.exe";
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    for (std::size_t i = 0; i < sizeof NAME / sizeof NAME[0]; ++i) {
        path[length + i] = NAME[i];
    }
    static_cast<void>(_wspawnl(_P_WAIT, path, L"cmd.exe", L"/c", L"pause", nullptr));
}

// The rest of a paste follows the key within moments; a key held down cannot keep us long.
void drop_console_input_that_follows(HANDLE in)
{
    DWORD start = GetTickCount();
    for (;;) {
        FlushConsoleInputBuffer(in);
        DWORD spent = GetTickCount() - start;
        if (spent >= MOST_MS ||
            WaitForSingleObject(in, QUIET_MS < MOST_MS - spent ? QUIET_MS : MOST_MS - spent) !=
                WAIT_OBJECT_0) {
            break;
        }
    }
    FlushConsoleInputBuffer(in);
}

// A terminal's pipe holds what was typed: drop it, and with `quiet` wait for that much quiet.
void drop_pipe_input(HANDLE in, DWORD quiet)
{
    DWORD start = GetTickCount();
    DWORD last = start;
    unsigned char rest[256];
    for (;;) {
        DWORD waiting = 0;
        if (PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr) == 0) {
            return;
        }
        DWORD now = GetTickCount();
        if (waiting > 0) {
            DWORD got = 0;
            DWORD wanted = waiting < sizeof rest ? waiting : sizeof rest;
            if (ReadFile(in, rest, wanted, &got, nullptr) == 0 || got == 0) {
                return;
            }
            last = now;
        } else if (now - last >= quiet) {
            return;
        } else {
            Sleep(10);
        }
        if (now - start >= MOST_MS) {
            return;
        }
    }
}

} // namespace

void start_console() {}

void hold_console()
{
    std::fflush(stdout);
    std::fflush(stderr);
    HANDLE in = handle_of(stdin);
    stream_kind kind = kind_of(stdin);
    // Only a key pressed at the pause counts: type-ahead and the rest of a paste go first.
    if (kind == stream_kind::console) {
        finish_console_line();
        FlushConsoleInputBuffer(in);
    } else if (kind == stream_kind::cygwin_terminal) {
        drop_pipe_input(in, 0);
    }
    run_pause();
    if (kind == stream_kind::console) {
        drop_console_input_that_follows(in);
    } else if (kind == stream_kind::cygwin_terminal) {
        drop_pipe_input(in, QUIET_MS);
    }
}
