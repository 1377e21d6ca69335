// The hold on Windows: our text where the key is pressed, then the command interpreter's pause
// for a fresh key, and nothing after it.
#include "console.hpp"

#include "console_input.hpp"
#include "console_text.hpp"
#include "stream_kind.hpp"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <process.h>

namespace
{

constexpr DWORD QUIET_MS = 100;
constexpr DWORD MOST_MS = 1000;

// COMSPEC, where it names an existing file by its full path. Anything else might be searched
// for, and found in the current folder first.
bool names_a_file(const wchar_t* path)
{
    bool drive = ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                 path[1] == L':' && path[2] == L'\\';
    bool unc = path[0] == L'\\' && path[1] == L'\\';
    if (!drive && !unc) {
        return false;
    }
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The interpreter waits for the key and shows nothing: the hold text is ours.
void run_pause()
{
    const wchar_t* comspec = _wgetenv(L"COMSPEC");
    wchar_t system_cmd[MAX_PATH + 16];
    const wchar_t* interpreter = comspec;
    if (comspec == nullptr || !names_a_file(comspec)) {
        const wchar_t NAME[] = L"\\cmd.exe";
        UINT length = GetSystemDirectoryW(system_cmd, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            return;
        }
        for (std::size_t i = 0; i < sizeof NAME / sizeof NAME[0]; ++i) {
            system_cmd[length + i] = NAME[i];
        }
        interpreter = system_cmd;
    }
    static_cast<void>(_wspawnl(_P_WAIT, interpreter, L"cmd.exe", L"/c", L"pause >nul", nullptr));
}

constexpr message LINE_END{"\n", "\n"};

// Where whoever must press the key reads, chosen once: a console or a terminal that stdout or
// stderr shows, else the console's screen. Never a file or a pipe that they were sent to.
class key_screen
{
  public:
    key_screen()
    {
        for (std::FILE* candidate : {stdout, stderr}) {
            if (kind_of(candidate) != stream_kind::other) {
                stream_ = candidate;
                return;
            }
        }
        screen_ =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    ~key_screen()
    {
        if (screen_ != INVALID_HANDLE_VALUE) {
            CloseHandle(screen_);
        }
    }

    key_screen(const key_screen&) = delete;
    key_screen& operator=(const key_screen&) = delete;

    void show(const message& m) const
    {
        if (stream_ != nullptr) {
            write_message(stream_, m);
            std::fflush(stream_);
        } else if (screen_ != INVALID_HANDLE_VALUE) {
            write_console_text(screen_, m);
        }
    }

  private:
    std::FILE* stream_ = nullptr;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
};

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
    stream_kind kind = kind_of(stdin);
    // From a file or NUL the pause takes its key at once: nobody is asked for one.
    if (kind == stream_kind::other) {
        run_pause();
        return;
    }
    // Only a key pressed at the pause counts: type-ahead and the rest of a paste go first.
    HANDLE in = handle_of(stdin);
    if (kind == stream_kind::console) {
        finish_console_line();
        FlushConsoleInputBuffer(in);
    } else {
        drop_pipe_input(in, 0);
    }
    key_screen screen;
    screen.show(HOLD_TEXT);
    run_pause();
    if (kind == stream_kind::console) {
        drop_console_input_that_follows(in);
    } else {
        drop_pipe_input(in, QUIET_MS);
    }
    screen.show(LINE_END);
}
