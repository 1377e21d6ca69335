#include "stream_kind.hpp"

#include <io.h>

namespace
{

bool is_hex(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Whether the `length` characters at `at` start with `prefix`; moves `at` past it.
bool take(const wchar_t*& at, std::size_t& length, const wchar_t* prefix)
{
    std::size_t n = 0;
    while (prefix[n] != L'\0') {
        if (n >= length || at[n] != prefix[n]) {
            return false;
        }
        ++n;
    }
    at += n;
    length -= n;
    return true;
}

// "\msys-<16 hex digits>-pty<N>-from-master" or "-to-master", or the same with "cygwin"; since
// 2021 the runtime adds "-nat" to the pipes it gives native programs, and has "-cyg" for its own.
bool is_terminal_pipe_name(const wchar_t* at, std::size_t length)
{
    if (!take(at, length, L"\\msys-") && !take(at, length, L"\\cygwin-")) {
        return false;
    }
    for (int i = 0; i < 16; ++i, ++at, --length) {
        if (length == 0 || !is_hex(*at)) {
            return false;
        }
    }
    if (!take(at, length, L"-pty")) {
        return false;
    }
    std::size_t digits = 0;
    while (digits < length && at[digits] >= L'0' && at[digits] <= L'9') {
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    at += digits;
    length -= digits;
    if (!take(at, length, L"-from-master") && !take(at, length, L"-to-master")) {
        return false;
    }
    return length == 0 || ((take(at, length, L"-nat") || take(at, length, L"-cyg")) && length == 0);
}

using file_information_function = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// Looked up, not imported: older Windows lacks it, and the program still starts there.
bool is_terminal_pipe(HANDLE handle)
{
    if (GetFileType(handle) != FILE_TYPE_PIPE) {
        return false;
    }
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) {
        return false;
    }
    auto query = reinterpret_cast<file_information_function>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetFileInformationByHandleEx")));
    if (query == nullptr) {
        return false;
    }
    union {
        FILE_NAME_INFO info;
        unsigned char bytes[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)];
    } name{};
    if (query(handle, FileNameInfo, &name, sizeof name) == 0) {
        return false;
    }
    return is_terminal_pipe_name(name.info.FileName, name.info.FileNameLength / sizeof(wchar_t));
}

// `> CON` opens the console write-only, and GetConsoleMode needs read access; a console write
// needs only write access, and fails on NUL, the other character device a stream may be.
bool writes_to_console(HANDLE handle)
{
    DWORD written = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR &&
           WriteConsoleW(handle, L"", 0, &written, nullptr);
}

stream_kind kind_of_handle(HANDLE handle, bool output)
{
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return stream_kind::other;
    }
    if (GetConsoleMode(handle, &mode) != 0 || (output && writes_to_console(handle))) {
        return stream_kind::console;
    }
    return is_terminal_pipe(handle) ? stream_kind::cygwin_terminal : stream_kind::other;
}

} // namespace

HANDLE handle_of(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

stream_kind kind_of(std::FILE* stream)
{
    static bool decided[3] = {};
    static stream_kind kind[3] = {};
    std::size_t slot = stream == stdin ? 0 : stream == stdout ? 1 : 2;
    if (!decided[slot]) {
        kind[slot] = kind_of_handle(handle_of(stream), slot > 0);
        decided[slot] = true;
    }
    return kind[slot];
}
