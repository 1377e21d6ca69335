// Stands in for a front end that runs the program on pipes (Python's Popen with stdin and stdout
// PIPE): it keeps stdin open, reads the results, finds the pause that the program started, and
// ends the program with TerminateProcess, which ends no child (Microsoft's documentation of
// TerminateProcess). It then reports whether the output pipe reached its end and whether the
// pause is still alive; status 0 when the one did and the other is not.
//   killed_at_pause EXE
#include "win_child.hpp"
#include "win_pipe.hpp"

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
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

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: killed_at_pause EXE\n", stderr);
        return 2;
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE in_read = nullptr;
    HANDLE in_write = nullptr;
    HANDLE out_read = nullptr;
    HANDLE out_write = nullptr;
    if (CreatePipe(&in_read, &in_write, &inherited, 0) == 0 ||
        CreatePipe(&out_read, &out_write, &inherited, 0) == 0) {
        std::fprintf(stderr, "cannot make the pipes: %lu\n", GetLastError());
        return 2;
    }
    // Our ends stay ours.
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = out_write;
    PROCESS_INFORMATION program{};
    if (!start_child(argv[1], startup, program)) {
        return 2;
    }
    CloseHandle(in_read);
    CloseHandle(out_write);
    const char scores[] = "85 92 78 60\n";
    DWORD written = 0;
    WriteFile(in_write, scores, sizeof scores - 1, &written, nullptr);

    // The results, then the pause the program waits for.
    const std::string highest = "\xd7\xee\xb8\xdf\xb7\xd6\xce\xaa"
                                "92\r\n";
    std::string out;
    DWORD pause = 0;
    DWORD give_up = GetTickCount() + PATIENCE_MS;
    while (out.find(highest) == std::string::npos || (pause = child_of(program.dwProcessId)) == 0) {
        if (!take_output(out_read, out) || GetTickCount() > give_up) {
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
    while (!(ended = !take_output(out_read, out)) && GetTickCount() < give_up) {
        Sleep(20);
    }
    bool alive = paused != nullptr && WaitForSingleObject(paused, 5000) == WAIT_TIMEOUT;
    std::printf("output ended %s\npause alive %s\n", ended ? "yes" : "no", alive ? "yes" : "no");
    if (alive) {
        TerminateProcess(paused, 1);
    }
    return ended && !alive ? 0 : 1;
}
