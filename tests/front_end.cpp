// Stands in for a front end that runs the program with handles of its own choosing, as Python's
// Popen, a scheduled task or a GUI parent does (Microsoft's CreateProcess and STARTUPINFO pages).
//   front_end killed EXE
//     stdin and stdout pipes, stdin kept open: it reads the results, finds the pause that the
//     program started, and ends the program with TerminateProcess, which ends no child. The output
//     pipe must reach its end and the pause must be gone.
//   front_end no_stdin EXE PLANTED_CMD
//     stdin NUL, then a null handle, then INVALID_HANDLE_VALUE, with COMSPEC the planted cmd.exe:
//     each run must end by itself, and the interpreter, if it runs at all, must hold no more
//     process or thread handles than with NUL.
//   front_end detached EXE
//     DETACHED_PROCESS, stdin the console's input with the scores typed, stdout and stderr a
//     pipe: it must end by itself within 5 s.
// Status 0 when all went as it must; the report says what was seen.
#include "win_child.hpp"
#include "win_console.hpp"
#include "win_pipe.hpp"

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{

constexpr DWORD PATIENCE_MS = 30000;

// The first process whose parent is `parent`, or 0.
DWORD child_of(DWORD parent)
{
    HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (all == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(all, &entry); more != 0 && found == 0;
         more = Process32NextW(all, &entry)) {
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent) {
            found = entry.th32ProcessID;
        }
    }
    CloseHandle(all);
    return found;
}

struct pipe_ends {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// A pipe whose `inherited` end the program gets.
bool make_pipe(pipe_ends& p, bool inherit_read)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (CreatePipe(&p.read, &p.write, &inherited, 0) == 0) {
        std::fprintf(stderr, "cannot make a pipe: %lu\n", GetLastError());
        return false;
    }
    SetHandleInformation(inherit_read ? p.write : p.read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

// Reads the output until it ends, at most `ms`; true when it ended, and the program with it.
bool ends_within(const PROCESS_INFORMATION& program, HANDLE out, DWORD ms, std::string& got)
{
    DWORD give_up = GetTickCount() + ms;
    while (take_output(out, got)) {
        if (GetTickCount() > give_up) {
            return false;
        }
        Sleep(20);
    }
    return WaitForSingleObject(program.hProcess, ms) == WAIT_OBJECT_0;
}

// A program that did not end is ended, with what it started.
void end_with_children(const PROCESS_INFORMATION& program)
{
    if (DWORD pause = child_of(program.dwProcessId)) {
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pause)) {
            TerminateProcess(h, 1);
            CloseHandle(h);
        }
    }
    TerminateProcess(program.hProcess, 1);
}

int killed(const wchar_t* exe)
{
    pipe_ends in;
    pipe_ends out;
    if (!make_pipe(in, true) || !make_pipe(out, false)) {
        return 2;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read;
    startup.hStdOutput = out.write;
    startup.hStdError = out.write;
    PROCESS_INFORMATION program{};
    if (!start_child(exe, startup, program, 0)) {
        return 2;
    }
    CloseHandle(in.read);
    CloseHandle(out.write);
    const char scores[] = "85 92 78 60\n";
    DWORD written = 0;
    WriteFile(in.write, scores, sizeof scores - 1, &written, nullptr);

    // The results, then the pause the program waits for.
    const std::string highest = "\xd7\xee\xb8\xdf\xb7\xd6\xce\xaa"
                                "92\r\n";
    std::string got;
    DWORD pause = 0;
    DWORD give_up = GetTickCount() + PATIENCE_MS;
    while (got.find(highest) == std::string::npos || (pause = child_of(program.dwProcessId)) == 0) {
        if (!take_output(out.read, got) || GetTickCount() > give_up) {
            std::fputs("no results and pause seen\n", stderr);
            return 2;
        }
        Sleep(20);
    }
    HANDLE paused = OpenProcess(SYNCHRONIZE, FALSE, pause);
    TerminateProcess(program.hProcess, 1);
    WaitForSingleObject(program.hProcess, PATIENCE_MS);

    // Both are looked for within a few seconds: a pause that survives never ends by itself.
    give_up = GetTickCount() + 5000;
    bool ended = false;
    while (!(ended = !take_output(out.read, got)) && GetTickCount() < give_up) {
        Sleep(20);
    }
    bool alive = paused != nullptr && WaitForSingleObject(paused, 5000) == WAIT_TIMEOUT;
    std::printf("output ended %s\npause alive %s\n", ended ? "yes" : "no", alive ? "yes" : "no");
    if (alive) {
        TerminateProcess(paused, 1);
    }
    return ended && !alive ? 0 : 1;
}

// Runs the program with `stdin_handle` and an output pipe, with nothing to read; true when it
// ended by itself within `ms`.
bool runs_to_its_end(const wchar_t* exe, HANDLE stdin_handle, DWORD flags, DWORD ms)
{
    pipe_ends out;
    if (!make_pipe(out, false)) {
        return false;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdin_handle;
    startup.hStdOutput = out.write;
    startup.hStdError = out.write;
    PROCESS_INFORMATION program{};
    if (!start_child(exe, startup, program, flags)) {
        return false;
    }
    CloseHandle(out.write);
    std::string got;
    bool ended = ends_within(program, out.read, ms, got);
    if (!ended) {
        end_with_children(program);
    }
    CloseHandle(out.read);
    CloseHandle(program.hThread);
    CloseHandle(program.hProcess);
    return ended;
}

// The planted interpreter's count of process and thread handles, or -1 when it did not run.
long planted_count(const wchar_t* report)
{
    std::FILE* f = _wfopen(report, L"rb");
    if (f == nullptr) {
        return -1;
    }
    char line[512];
    long count = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "processes and threads %ld", &count) == 1) {
            break;
        }
    }
    std::fclose(f);
    return count;
}

int no_stdin(const wchar_t* exe, const wchar_t* planted)
{
    wchar_t report[MAX_PATH];
    if (GetTempPathW(MAX_PATH, report) == 0 || std::wcslen(report) + 32 >= MAX_PATH) {
        return 2;
    }
    std::wcscat(report, L"planted_report.txt");
    SetEnvironmentVariableW(L"COMSPEC", planted);
    SetEnvironmentVariableW(L"PLANTED_REPORT", report);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
    struct {
        const char* name;
        HANDLE handle;
    } starts[] = {{"nul", nul}, {"null", nullptr}, {"invalid", INVALID_HANDLE_VALUE}};
    long with_nul = -1;
    bool all_well = true;
    for (const auto& start : starts) {
        DeleteFileW(report);
        bool ended = runs_to_its_end(exe, start.handle, 0, 10000);
        long count = planted_count(report);
        std::printf("stdin %s: ended %s, interpreter ", start.name, ended ? "yes" : "no");
        if (count < 0) {
            std::printf("not run\n");
        } else {
            std::printf("holds %ld process or thread handles\n", count);
        }
        if (start.handle == nul) {
            // The planted interpreter must have run here, or the other rows prove nothing.
            with_nul = count;
            all_well = all_well && ended && count >= 0;
        } else {
            all_well = all_well && ended && count <= with_nul;
        }
    }
    DeleteFileW(report);
    return all_well ? 0 : 1;
}

int detached(const wchar_t* exe)
{
    HANDLE input = console_in(TRUE);
    if (input == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "no console input: %lu\n", GetLastError());
        return 2;
    }
    // The scores are typed before it starts, so that its read of them ends.
    for (wchar_t c : L"85 92 78 60\r") {
        if (c != L'\0') {
            type_key(input, c);
        }
    }
    bool ended = runs_to_its_end(exe, input, DETACHED_PROCESS, 5000);
    std::printf("detached on console input: ended %s\n", ended ? "yes" : "no");
    return ended ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wcscmp(argv[1], L"killed") == 0) {
        return killed(argv[2]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"no_stdin") == 0) {
        return no_stdin(argv[2], argv[3]);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"detached") == 0) {
        return detached(argv[2]);
    }
    std::fputs("usage: front_end (killed EXE | no_stdin EXE PLANTED_CMD | detached EXE)\n", stderr);
    return 2;
}
