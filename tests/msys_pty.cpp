// Runs a program on the two named pipes that MSYS2 and Cygwin terminals give native programs,
// with LANG set, types a line and then, once WAIT_FILE's text has been written, a key with more
// bytes after it, and reports what the program wrote and how many typed bytes it left unread.
//   msys_pty EXE LANG LINE_FILE WAIT_FILE [MODE]
// MODE: cygwin (pipes named as Cygwin names them), nat and cygwin_nat (as the runtime names the
// pipes it gives native programs since 2021, after its source's "pty%d-to-master-nat"), cyg,
// hex9f (hex digits 9 and f in the name), pty19, not_pty, natx and no_pty (names that are no
// terminal's), lc_all_empty, lc_all_c, comspec_empty, type_ahead (more typed with the line), pieces
// (the key's bytes in pieces 30 ms apart), pieces_80ms, key_at_50ms (the key 50 ms after the hold
// text), stdout_file (stdout in a file, stderr the terminal), to_file (stdout and stderr in a file,
// type-ahead with the line, and no key sent), other_pty (stdout and stderr on another pty's pipe,
// as `> /dev/pty1` gives, type-ahead with the line, and no key sent), drip (after the key, a byte
// every 50 ms for 2 s, as a long paste comes), drip_past_cap (a byte every 50 ms until the
// program ends, which must be about a minute after the key), named_file (as to_file, in a file
// named as a terminal's pipe is), key_after_results (the key 50 ms after the program's lines,
// before the hold text can have come), stdout_console (stdout the console behind the terminal, as
// CONOUT$, and stderr a file: no key sent; needs a console of its own).
#include "win_child.hpp"
#include "win_pipe.hpp"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <initializer_list>
#include <io.h>
#include <string>

namespace
{

std::string contents(const wchar_t* path)
{
    std::string text;
    if (FILE* f = _wfopen(path, L"rb")) {
        char chunk[512];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            text.append(chunk, n);
        }
        std::fclose(f);
    }
    return text;
}

bool send(HANDLE to, const std::string& bytes)
{
    DWORD written = 0;
    return WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
           written == bytes.size();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5 && argc != 6) {
        std::fputs("usage: msys_pty EXE LANG LINE_FILE WAIT_FILE [MODE]\n", stderr);
        return 2;
    }
    std::wstring mode = argc == 6 ? argv[5] : L"";
    // Named as MSYS2 names them, with our process for the 16 hex digits, so that runs side by
    // side do not meet.
    wchar_t from_master[96];
    wchar_t to_master[96];
    unsigned long id = GetCurrentProcessId();
    const wchar_t* kind = mode == L"cygwin" || mode == L"cygwin_nat" ? L"cygwin" : L"msys";
    const wchar_t* high = mode == L"hex9f" ? L"9f9f9f9f" : L"00000000";
    const wchar_t* pty = mode == L"not_pty"  ? L"foo-pty0"
                         : mode == L"no_pty" ? L"0"
                         : mode == L"pty19"  ? L"pty19"
                                             : L"pty0";
    const wchar_t* suffix = mode == L"nat" || mode == L"cygwin_nat" || mode == L"other_pty"
                                ? L"-nat"
                            : mode == L"cyg"  ? L"-cyg"
                            : mode == L"natx" ? L"-natx"
                                              : L"";
    swprintf(from_master, 96, L"\\\\.\\pipe\\%ls-%ls%08lx-%ls-from-master%ls", kind, high, id, pty,
             suffix);
    swprintf(to_master, 96, L"\\\\.\\pipe\\%ls-%ls%08lx-%ls-to-master%ls", kind, high, id, pty,
             suffix);
    HANDLE keys = CreateNamedPipeW(from_master, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   65536, 65536, 0, nullptr);
    HANDLE screen = CreateNamedPipeW(to_master, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                     65536, 65536, 0, nullptr);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE slave_in = CreateFileW(from_master, GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, &inherited,
                                  OPEN_EXISTING, 0, nullptr);
    HANDLE slave_out = CreateFileW(to_master, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inherited,
                                   OPEN_EXISTING, 0, nullptr);
    if (keys == INVALID_HANDLE_VALUE || screen == INVALID_HANDLE_VALUE ||
        slave_in == INVALID_HANDLE_VALUE || slave_out == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot make the pipes: %lu\n", GetLastError());
        return 2;
    }

    SetEnvironmentVariableW(L"LC_ALL", mode == L"lc_all_empty" ? L""
                                       : mode == L"lc_all_c"   ? L"C"
                                                               : nullptr);
    if (mode == L"comspec_empty") {
        SetEnvironmentVariableW(L"COMSPEC", L"");
    }
    SetEnvironmentVariableW(L"LC_CTYPE", nullptr);
    SetEnvironmentVariableW(L"LANG", argv[2]);
    bool other_pty = mode == L"other_pty";
    bool named_file = mode == L"named_file";
    bool stdout_console = mode == L"stdout_console";
    bool to_file = mode == L"to_file" || other_pty || named_file || stdout_console;
    bool stdout_file = mode == L"stdout_file";
    // A file is no terminal, whatever its name.
    std::wstring file_path =
        named_file ? L"C:\\msys-0000000000000000-pty0-to-master" : std::wstring(argv[4]) + L".out";
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE other_screen = INVALID_HANDLE_VALUE;
    if (other_pty) {
        // Named as the same runtime names the next terminal's pipe to its master.
        wchar_t other[96];
        swprintf(other, 96, L"\\\\.\\pipe\\msys-00000000%08lx-pty1-to-master-nat", id);
        other_screen = CreateNamedPipeW(other, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                        65536, 65536, 0, nullptr);
        file = CreateFileW(other, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inherited,
                           OPEN_EXISTING, 0, nullptr);
        if (other_screen == INVALID_HANDLE_VALUE || file == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "cannot make the other pty's pipe: %lu\n", GetLastError());
            return 2;
        }
    } else if (to_file || stdout_file) {
        file = CreateFileW(file_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                           CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "cannot make the output file: %lu\n", GetLastError());
            return 2;
        }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = slave_in;
    HANDLE console = INVALID_HANDLE_VALUE;
    if (stdout_console) {
        console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
        if (console == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "no console to write to: %lu\n", GetLastError());
            return 2;
        }
    }
    startup.hStdOutput = stdout_console ? console : to_file || stdout_file ? file : slave_out;
    startup.hStdError = to_file ? file : slave_out;
    PROCESS_INFORMATION child{};
    if (!start_child(argv[1], startup, child)) {
        return 2;
    }

    std::string line = contents(argv[3]);
    std::string hold_text = contents(argv[4]);
    std::string out;
    send(keys, mode == L"type_ahead" || to_file ? line + "abc\n" : line);
    if (to_file) {
        // Nothing asks for a key, so none is sent.
        if (WaitForSingleObject(child.hProcess, 30000) != WAIT_OBJECT_0) {
            std::fputs("the program waited for a key that nothing asked for\n", stderr);
            return 2;
        }
        CloseHandle(file);
        if (other_pty) {
            static_cast<void>(take_output(other_screen, out));
        } else {
            out = contents(file_path.c_str());
        }
    } else {
        // The key goes only once the hold text is shown, or with key_after_results once the
        // prompt's and the error's lines are.
        bool after_results = mode == L"key_after_results";
        auto lines_shown = [&] {
            std::size_t first = out.find("\r\n");
            return first != std::string::npos && out.find("\r\n", first + 2) != std::string::npos;
        };
        DWORD give_up = GetTickCount() + 30000;
        while (after_results ? !lines_shown()
                             : out.size() < hold_text.size() ||
                                   out.compare(out.size() - hold_text.size(), hold_text.size(),
                                               hold_text) != 0) {
            if (GetTickCount() > give_up) {
                std::fputs("the pause never came\n", stderr);
                return 2;
            }
            Sleep(20);
            static_cast<void>(take_output(screen, out));
        }
        Sleep(mode == L"key_at_50ms" || after_results ? 50 : 200);
        if (mode == L"pieces" || mode == L"pieces_80ms") {
            for (const char* piece : {"x", " echo", " PWN", "ED\n"}) {
                send(keys, piece);
                Sleep(mode == L"pieces" ? 30 : 80);
            }
        } else if (mode == L"drip") {
            send(keys, "x");
            for (int i = 0; i < 40; ++i) {
                Sleep(50);
                send(keys, i % 2 == 0 ? "e" : "\n");
            }
        } else if (mode == L"drip_past_cap") {
            // Bytes that keep coming end the drop a minute after the key, not later or sooner.
            send(keys, "x");
            DWORD key_at = GetTickCount();
            while (WaitForSingleObject(child.hProcess, 50) == WAIT_TIMEOUT &&
                   GetTickCount() - key_at < 90000) {
                send(keys, "e");
            }
            DWORD lasted = GetTickCount() - key_at;
            if (lasted < 55000 || lasted > 75000) {
                std::fprintf(stderr, "the drop lasted %lu ms, not about a minute\n", lasted);
                TerminateProcess(child.hProcess, 2);
                return 2;
            }
        } else {
            send(keys, "x echo PWNED\n");
        }
        if (WaitForSingleObject(child.hProcess, 30000) != WAIT_OBJECT_0) {
            std::fputs("the program did not end after the key\n", stderr);
            return 2;
        }
    }
    static_cast<void>(take_output(screen, out));
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    DWORD unread = 0;
    PeekNamedPipe(slave_in, nullptr, 0, nullptr, &unread, nullptr);

    _setmode(_fileno(stdout), _O_BINARY);
    std::printf("status %lu\nunread %lu\nout ", status, unread);
    for (unsigned char c : out) {
        std::printf("%02x", c);
    }
    std::printf("\n");
    return 0;
}
