// Stands in for a cmd.exe: says on the console's screen that it ran, with what command line, in
// which folder, what its standard handles are and how many process or thread handles it holds.
// Its own stdout may be NUL; with PLANTED_REPORT set, the report goes to that file instead.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <initializer_list>

namespace
{

const wchar_t* kind_of(HANDLE h)
{
    DWORD mode = 0;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        return L"none";
    }
    if (GetConsoleMode(h, &mode) != 0) {
        return L"console";
    }
    switch (GetFileType(h)) {
    case FILE_TYPE_PIPE:
        return L"pipe";
    case FILE_TYPE_DISK:
        return L"file";
    case FILE_TYPE_CHAR:
        // NUL, or a console opened for writing only.
        return L"char";
    default:
        return L"unknown";
    }
}

// Handle values are multiples of 4 from 4 on (Microsoft's "Kernel object handles"); a pseudo-handle
// such as GetCurrentProcess() is not among them.
int process_or_thread_handles()
{
    int count = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        auto h = reinterpret_cast<HANDLE>(value);
        if (GetProcessId(h) != 0 || GetThreadId(h) != 0) {
            ++count;
        }
    }
    return count;
}

} // namespace

int main()
{
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    wchar_t report[4096];
    int n = swprintf(report, 4096, L"PLANTED %ls\r\ndir %ls\r\nhandles", GetCommandLineW(), folder);
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        n += swprintf(report + n, 4096 - n, L" %ls", kind_of(GetStdHandle(which)));
    }
    n += swprintf(report + n, 4096 - n, L"\r\nprocesses and threads %d\r\n",
                  process_or_thread_handles());
    DWORD written = 0;
    if (const wchar_t* file = _wgetenv(L"PLANTED_REPORT")) {
        char narrow[4096 * 3];
        int length =
            WideCharToMultiByte(CP_UTF8, 0, report, n, narrow, sizeof narrow, nullptr, nullptr);
        HANDLE out = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        WriteFile(out, narrow, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(out);
        return 0;
    }
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    WriteConsoleW(screen, report, static_cast<DWORD>(n), &written, nullptr);
    return 0;
}
