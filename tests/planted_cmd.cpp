// Stands in for a cmd.exe: says on the console's screen that it ran, with what command line, in
// which folder, and what its standard handles are. Its own stdout may be NUL.
#include <windows.h>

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
    n += swprintf(report + n, 4096 - n, L"\r\n");
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    WriteConsoleW(screen, report, static_cast<DWORD>(n), &written, nullptr);
    return 0;
}
