// The hold on Windows: our text where the key is pressed, then the command interpreter's pause
// for a fresh key, and nothing after it.
#include "hold.hpp"

#include "console.hpp"
#include "console_line.hpp"
#include "console_text.hpp"
#include "handle_list.hpp"
#include "stream_kind.hpp"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <initializer_list>

namespace
{

// What follows the key is dropped until a tenth of a second passes with nothing more, and at
// most for a minute: a paste however long, or a key held down until it is let go.
constexpr DWORD QUIET_MS = 100;
constexpr DWORD MOST_MS = 60000;

// The system folder, where the interpreter runs and its cmd.exe is. False when it is too long.
bool system_folder(wchar_t (&folder)[MAX_PATH])
{
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH;
}

bool ends_with(const wchar_t* path, const wchar_t* suffix)
{
    std::size_t length = std::wcslen(path);
    std::size_t n = std::wcslen(suffix);
    return length >= n && _wcsicmp(path + length - n, suffix) == 0;
}

// COMSPEC, where it names an existing program by its full path. Anything else might be searched
// for, and found in the current folder first; a batch file would be run by a cmd.exe that is
// searched for.
bool names_a_program(const wchar_t* path)
{
    bool drive = ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                 path[1] == L':' && path[2] == L'\\';
    bool unc = path[0] == L'\\' && path[1] == L'\\';
    if ((!drive && !unc) || !(ends_with(path, L".exe") || ends_with(path, L".com"))) {
        return false;
    }
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A handle of ours, closed when done; none when it could not be made.
class owned_handle
{
  public:
    explicit owned_handle(HANDLE h) : handle_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}

    ~owned_handle()
    {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
    }

    owned_handle(const owned_handle&) = delete;
    owned_handle& operator=(const owned_handle&) = delete;

    HANDLE get() const
    {
        return handle_;
    }

    // The handle, or `otherwise` when there is none.
    HANDLE get_or(HANDLE otherwise) const
    {
        return handle_ != nullptr ? handle_ : otherwise;
    }

  private:
    HANDLE handle_;
};

// A device, CONIN$, CONOUT$ or NUL, for reading and writing, and with `inheritable` for the
// interpreter too; none with a null name.
HANDLE open_device(const wchar_t* name, bool inheritable)
{
    SECURITY_ATTRIBUTES inheritance{sizeof inheritance, nullptr, inheritable ? TRUE : FALSE};
    return name == nullptr
               ? nullptr
               : CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inheritance, OPEN_EXISTING, 0, nullptr);
}

HANDLE inheritable_copy(HANDLE h)
{
    HANDLE copy = nullptr;
    HANDLE self = GetCurrentProcess();
    return DuplicateHandle(self, h, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS) != 0 ? copy
                                                                                      : nullptr;
}

// A job that ends what is in it when its last handle closes: when we end, however we end, the
// interpreter ends with us. None when the system refuses one (a caller's job may forbid nesting).
HANDLE job_ending_with_us()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ==
        0) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Our own standard handles stay ours: a caller waits for the end of our output, which a pause
// that held them would keep from it.
void keep_standard_handles()
{
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(which);
        if (h != nullptr && h != INVALID_HANDLE_VALUE) {
            static_cast<void>(SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0));
        }
    }
}

// A caller's job that lets its processes leave it: the interpreter leaves it for ours. Before
// Windows 8 a process is in one job at most (Microsoft's AssignProcessToJobObject page), so it
// could not go into ours otherwise.
DWORD breakaway_flag()
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Null asks about the job that we are in; it fails when there is none.
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                  sizeof limits, nullptr) == 0) {
        return 0;
    }
    DWORD allowed = JOB_OBJECT_LIMIT_BREAKAWAY_OK | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    return (limits.BasicLimitInformation.LimitFlags & allowed) != 0 ? CREATE_BREAKAWAY_FROM_JOB : 0;
}

// Starts `interpreter` suspended with `startup`, naming in `list` the handles that it inherits;
// without the list when the system refuses it.
bool start_suspended(const wchar_t* interpreter, const wchar_t* folder, STARTUPINFOEXW& startup,
                     const handle_list& list, DWORD flags, PROCESS_INFORMATION& child)
{
    wchar_t command[] = L"cmd.exe /d /c pause >nul";
    if (list.get() != nullptr) {
        startup.StartupInfo.cb = sizeof startup;
        startup.lpAttributeList = list.get();
        // /d: no AutoRun command from the registry.
        if (CreateProcessW(interpreter, command, nullptr, nullptr, TRUE,
                           flags | EXTENDED_STARTUPINFO_PRESENT, nullptr, folder,
                           &startup.StartupInfo, &child) != 0) {
            return true;
        }
    }
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
    startup.lpAttributeList = nullptr;
    return CreateProcessW(interpreter, command, nullptr, nullptr, TRUE, flags, nullptr, folder,
                          &startup.StartupInfo, &child) != 0;
}

// Runs `interpreter` in `folder` with `in` as its stdin and NUL for its output, and waits for it.
// It gets no other handle of ours, no window of its own, and ends when we do. False when it could
// not start.
bool run_interpreter(const wchar_t* interpreter, const wchar_t* folder, HANDLE in)
{
    owned_handle pause_input(inheritable_copy(in));
    owned_handle nul(open_device(L"NUL", true));
    if (pause_input.get() == nullptr || nul.get() == nullptr) {
        return false;
    }
    keep_standard_handles();
    HANDLE handed[] = {pause_input.get(), nul.get()};
    handle_list inherited(handed, sizeof handed / sizeof handed[0]);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = pause_input.get();
    startup.StartupInfo.hStdOutput = nul.get();
    startup.StartupInfo.hStdError = nul.get();
    owned_handle job(job_ending_with_us());
    DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
    // Leaving the caller's job only for ours.
    if (job.get() != nullptr) {
        flags |= breakaway_flag();
    }
    // Without a console of ours, the interpreter would open a window of its own.
    if (GetConsoleWindow() == nullptr) {
        flags |= CREATE_NO_WINDOW;
    }
    PROCESS_INFORMATION child{};
    if (!start_suspended(interpreter, folder, startup, inherited, flags, child)) {
        return false;
    }
    if (job.get() != nullptr) {
        static_cast<void>(AssignProcessToJobObject(job.get(), child.hProcess));
    }
    ResumeThread(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return true;
}

// The interpreter waits for the key and shows nothing: the hold text is ours. COMSPEC first, and
// the system folder's cmd.exe when COMSPEC is unusable or names no program. It runs in the system
// folder, which is never a UNC path that cmd would warn of.
void run_pause(HANDLE in)
{
    wchar_t folder[MAX_PATH];
    if (!system_folder(folder)) {
        return;
    }
    const wchar_t* comspec = _wgetenv(L"COMSPEC");
    if (comspec != nullptr && names_a_program(comspec) && run_interpreter(comspec, folder, in)) {
        return;
    }
    const wchar_t NAME[] = L"\\cmd.exe";
    wchar_t system_cmd[MAX_PATH + sizeof NAME / sizeof NAME[0]];
    std::size_t length = std::wcslen(folder);
    std::wmemcpy(system_cmd, folder, length);
    std::wmemcpy(system_cmd + length, NAME, sizeof NAME / sizeof NAME[0]);
    static_cast<void>(run_interpreter(system_cmd, folder, in));
}

constexpr message LINE_END{"\n", "\n"};

// Where whoever must press the key reads, chosen once: a console or a terminal that stdout or
// stderr shows, else the console's screen; for an MSYS2 or Cygwin terminal, only that terminal.
// Never a file or a pipe that they were sent to, nor the hidden console behind such a terminal.
class key_screen
{
  public:
    explicit key_screen(stream_kind input)
        : stream_(stream_shown(input)),
          screen_(open_device(
              stream_ == nullptr && input == stream_kind::console ? L"CONOUT$" : nullptr, false))
    {
    }

    bool seen() const
    {
        return stream_ != nullptr || screen_.get() != nullptr;
    }

    void show(const message& m) const
    {
        if (stream_ != nullptr) {
            write_message(stream_, m);
            std::fflush(stream_);
        } else if (screen_.get() != nullptr) {
            write_console_text(screen_.get(), m);
        }
    }

  private:
    static std::FILE* stream_shown(stream_kind input)
    {
        for (std::FILE* candidate : {stdout, stderr}) {
            // Another MSYS2 terminal's pipe shows it to someone else.
            stream_kind kind = kind_of(candidate);
            if (input == stream_kind::cygwin_terminal
                    ? same_terminal(stdin, candidate)
                    : kind == stream_kind::console || kind == stream_kind::cygwin_terminal) {
                return candidate;
            }
        }
        return nullptr;
    }

    std::FILE* stream_;
    owned_handle screen_;
};

// Drops what is waiting: the console's events, or a terminal pipe's bytes. False when the pipe
// can no longer be read.
bool drop_waiting(HANDLE in, bool console)
{
    if (console) {
        FlushConsoleInputBuffer(in);
        return true;
    }
    unsigned char rest[256];
    DWORD waiting = 0;
    while (PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr) != 0) {
        if (waiting == 0) {
            return true;
        }
        DWORD got = 0;
        DWORD wanted = waiting < sizeof rest ? waiting : sizeof rest;
        if (ReadFile(in, rest, wanted, &got, nullptr) == 0 || got == 0) {
            return false;
        }
    }
    return false;
}

// Whether more input comes within `ms`. A pipe cannot be waited on, so it is looked at.
bool more_within(HANDLE in, bool console, DWORD ms)
{
    if (console) {
        return WaitForSingleObject(in, ms) == WAIT_OBJECT_0;
    }
    DWORD start = GetTickCount();
    for (;;) {
        DWORD waiting = 0;
        if (PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr) == 0) {
            return false;
        }
        if (waiting > 0) {
            return true;
        }
        if (GetTickCount() - start >= ms) {
            return false;
        }
        Sleep(10);
    }
}

// Drops what comes until `quiet` passes with nothing more, or the cap; with 0, what is there now.
void drop_until_quiet(HANDLE in, bool console, DWORD quiet)
{
    DWORD start = GetTickCount();
    while (drop_waiting(in, console)) {
        DWORD spent = GetTickCount() - start;
        if (spent >= MOST_MS ||
            !more_within(in, console, quiet < MOST_MS - spent ? quiet : MOST_MS - spent)) {
            return;
        }
    }
}

} // namespace

// Nothing to set up: the console is read as characters from the first read on, and the pause's
// key is taken by the interpreter, not by us.
void start_console() {}

void hold_console()
{
    std::fflush(stdout);
    std::fflush(stderr);
    stream_kind kind = kind_of(stdin);
    HANDLE in = handle_of(stdin);
    // No stdin at all: no key can come, and nothing of ours goes to the interpreter.
    if (kind == stream_kind::none) {
        return;
    }
    // From a file or NUL the pause takes its key at once: nobody is asked for one.
    if (kind == stream_kind::other) {
        run_pause(in);
        return;
    }
    key_screen screen(kind);
    bool console = kind == stream_kind::console;
    if (!screen.seen()) {
        // No one would see the text, such as a program detached from the console that it reads:
        // what was typed is dropped once it stops coming.
        drop_until_quiet(in, console, QUIET_MS);
        return;
    }
    if (console) {
        finish_console_line();
    }
    // cmd opens CON read-only for `< CON`, and flushing it and the pause's key mode need write
    // access.
    owned_handle console_input(open_device(console ? L"CONIN$" : nullptr, false));
    HANDLE key_source = console_input.get_or(in);
    // Only a key pressed at the pause counts: type-ahead and the rest of a paste go first.
    drop_until_quiet(key_source, console, 0);
    screen.show(HOLD_TEXT);
    run_pause(key_source);
    drop_until_quiet(key_source, console, QUIET_MS);
    screen.show(LINE_END);
}
