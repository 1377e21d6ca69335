#pragma once

#include <cstdio>
#include <windows.h>

// What a standard stream is: a console, the pipe of an MSYS2 or Cygwin terminal, a file or another
// pipe or device, or none at all (no handle, or one that is no file, such as a process's).
enum class stream_kind { console, cygwin_terminal, other, none };

HANDLE handle_of(std::FILE* stream);

// Decided once for each of stdin, stdout and stderr.
stream_kind kind_of(std::FILE* stream);

// Whether two of the standard streams are pipes of one MSYS2 or Cygwin terminal: the same runtime,
// the same 16 hex digits and the same pty number.
bool same_terminal(std::FILE* a, std::FILE* b);
