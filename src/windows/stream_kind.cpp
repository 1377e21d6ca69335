#include "stream_kind.hpp"

#include "kernel_function.hpp"

#include <cwchar>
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

// The part of a pipe's name that tells one terminal from another: "\msys-<16 hex digits>-pty<N>".
constexpr std::size_t MOST_TERMINAL_NAME = 48;

struct terminal_name {
    wchar_t text[MOST_TERMINAL_NAME] = {};
    std::size_t length = 0;
};

// "\msys-<16 hex digits>-pty<N>-from-master" or "-to-master", or the same with "cygwin". Since
// Takashi Yano's patch of 23 March 2021 (cygwin-patches, winsup/cygwin/fhandler_tty.cc: "renamed
// to pty%d-to-master-nat") the runtime adds "-nat" to the pipes it gives native programs; before
// it, "-cyg" named its own.
// The terminal's own part goes to `terminal`.
bool is_terminal_pipe_name(const wchar_t* at, std::size_t length, terminal_name& terminal)
{
    const wchar_t* start = at;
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
    auto own = static_cast<std::size_t>(at - start);
    if (own > MOST_TERMINAL_NAME) {
        return false;
    }
    std::wmemcpy(terminal.text, start, own);
    terminal.length = own;
    if (!take(at, length, L"-from-master") && !take(at, length, L"-to-master")) {
        return false;
    }
    return length == 0 || ((take(at, length, L"-nat") || take(at, length, L"-cyg")) && length == 0);
}

using file_information_function = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// GetFileInformationByHandleEx is Vista's: on XP no pipe is a terminal's.
bool is_terminal_pipe(HANDLE handle, terminal_name& terminal)
{
    if (GetFileType(handle) != FILE_TYPE_PIPE) {
        return false;
    }
    auto query = kernel_function<file_information_function>("GetFileInformationByHandleEx");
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
    return is_terminal_pipe_name(name.info.FileName, name.info.FileNameLength / sizeof(wchar_t),
                                 terminal);
}

// `> CON` opens the console write-only, and GetConsoleMode needs read access; a console write
// needs only write access, and fails on NUL, the other character device a stream may be.
bool writes_to_console(HANDLE handle)
{
    DWORD written = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR &&
           WriteConsoleW(handle, L"", 0, &written, nullptr);
}

stream_kind kind_of_handle(HANDLE handle, bool output, terminal_name& terminal)
{
    DWORD mode = 0;
    // msvcrt gives a stream started with no handle the descriptor -2, whose handle is -1: the
    // current-process pseudo-handle (Microsoft's _get_osfhandle and GetCurrentProcess pages).
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return stream_kind::none;
    }
    if (GetConsoleMode(handle, &mode) != 0 || (output && writes_to_console(handle))) {
        return stream_kind::console;
    }
    if (is_terminal_pipe(handle, terminal)) {
        return stream_kind::cygwin_terminal;
    }
    // A process, thread or other object that a parent handed over is no file.
    return GetFileType(handle) == FILE_TYPE_UNKNOWN ? stream_kind::none : stream_kind::other;
}

struct stream_facts {
    bool decided = false;
    stream_kind kind = stream_kind::other;
    terminal_name terminal;
};

// Decided once for each of stdin, stdout and stderr.
const stream_facts& facts_of(std::FILE* stream)
{
    static stream_facts facts[3];
    std::size_t slot = stream == stdin ? 0 : stream == stdout ? 1 : 2;
    stream_facts& f = facts[slot];
    if (!f.decided) {
        // Slots 1 and 2 are the output streams.
        f.kind = kind_of_handle(handle_of(stream), slot > 0, f.terminal);
        f.decided = true;
    }
    return f;
}

} // namespace

HANDLE handle_of(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

stream_kind kind_of(std::FILE* stream)
{
    return facts_of(stream).kind;
}

bool same_terminal(std::FILE* a, std::FILE* b)
{
    const stream_facts& x = facts_of(a);
    const stream_facts& y = facts_of(b);
    return x.kind == stream_kind::cygwin_terminal && y.kind == stream_kind::cygwin_terminal &&
           x.terminal.length == y.terminal.length &&
           std::wmemcmp(x.terminal.text, y.terminal.text, x.terminal.length) == 0;
}
