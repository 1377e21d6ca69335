// The hold on Windows: our text where the key is pressed, then the command interpreter's pause
// for a fresh key, and nothing after it.
#include "hold.hpp"

#include "console.hpp"
#include "console_line.hpp"
#include "console_text.hpp"
#include "stream_kind.hpp"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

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

// Runs `interpreter` with `in` as its stdin and waits for it. False when it could not start.
bool run_interpreter(const wchar_t* interpreter, HANDLE in)
{
    // /d: no AutoRun command from the registry, whose output would land in our stdout.
    wchar_t command[] = L"cmd.exe /d /c pause >nul";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (CreateProcessW(interpreter, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &child) == 0) {
        return false;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return true;
}

// The interpreter waits for the key and shows nothing: the hold text is ours. COMSPEC first, and
// the system folder's cmd.exe when COMSPEC is unusable or names no program.
void run_pause(HANDLE in)
{
    const wchar_t* comspec = _wgetenv(L"COMSPEC");
    if (comspec != nullptr && names_a_file(comspec) && run_interpreter(comspec, in)) {
        return;
    }
    const wchar_t NAME[] = L"\\cmd.exe";
    wchar_t system_cmd[MAX_PATH + sizeof NAME / sizeof NAME[0]];
    UINT length = GetSystemDirectoryW(system_cmd, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    for (std::size_t i = 0; i < sizeof NAME / sizeof NAME[0]; ++i) {
        system_cmd[length + i] = NAME[i];
    }
    static_cast<void>(run_interpreter(system_cmd, in));
}

// A console device, CONIN$ or CONOUT$, opened for reading and writing and closed when done;
// none with a null name or when it cannot be opened. `inherited` by the interpreter we start.
class console_device
{
  public:
    console_device(const wchar_t* name, bool inherited)
    {
        if (name != nullptr) {
            SECURITY_ATTRIBUTES inheritance{sizeof inheritance, nullptr, inherited ? TRUE : FALSE};
            handle_ =
                CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inheritance, OPEN_EXISTING, 0, nullptr);
        }
    }

    ~console_device()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }

    console_device(const console_device&) = delete;
    console_device& operator=(const console_device&) = delete;

    bool opened() const
    {
        return handle_ != INVALID_HANDLE_VALUE;
    }

    // The device, or `otherwise` when there is none.
    HANDLE handle_or(HANDLE otherwise) const
    {
        return opened() ? handle_ : otherwise;
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

constexpr message LINE_END{"\n", "\n"};

// Where whoever must press the key reads, chosen once: a console or a terminal that stdout or
// stderr shows, else the console's screen. Never a file or a pipe that they were sent to, nor the
// hidden console behind an MSYS2 or Cygwin terminal.
class key_screen
{
  public:
    explicit key_screen(stream_kind input)
        : stream_(stream_shown(input)),
          screen_(stream_ == nullptr && input == stream_kind::console ? L"CONOUT$" : nullptr, false)
    {
    }

    bool seen() const
    {
        return stream_ != nullptr || screen_.opened();
    }

    void show(const message& m) const
    {
        if (stream_ != nullptr) {
            write_message(stream_, m);
            std::fflush(stream_);
        } else if (screen_.opened()) {
            write_console_text(screen_.handle_or(nullptr), m);
        }
    }

  private:
    static std::FILE* stream_shown(stream_kind input)
    {
        for (std::FILE* candidate : {stdout, stderr}) {
            stream_kind kind = kind_of(candidate);
            if (input == stream_kind::cygwin_terminal ? kind == stream_kind::cygwin_terminal
                                                      : kind != stream_kind::other) {
                return candidate;
            }
        }
        return nullptr;
    }

    std::FILE* stream_;
    console_device screen_;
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
    HANDLE in = handle_of(stdin);
    // From a file or NUL the pause takes its key at once: nobody is asked for one.
    if (kind == stream_kind::other) {
        run_pause(in);
        return;
    }
    key_screen screen(kind);
    // Only a key pressed at the pause counts: type-ahead and the rest of a paste go first.
    if (kind == stream_kind::console) {
        finish_console_line();
        // cmd opens CON read-only for `< CON`, and flushing it and the pause's key mode need
        // write access.
        console_device console(L"CONIN$", true);
        HANDLE keys = console.handle_or(in);
        FlushConsoleInputBuffer(keys);
        screen.show(HOLD_TEXT);
        run_pause(keys);
        drop_console_input_that_follows(keys);
    } else if (screen.seen()) {
        drop_pipe_input(in, 0);
        screen.show(HOLD_TEXT);
        run_pause(in);
        drop_pipe_input(in, QUIET_MS);
    } else {
        // No one would see the text: what was typed is dropped once it stops coming.
        drop_pipe_input(in, QUIET_MS);
        return;
    }
    screen.show(LINE_END);
}
