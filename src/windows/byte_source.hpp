#pragma once

#include <cstdio>

// A console is read as characters and handed on as UTF-8; a file or a pipe as bytes, where
// msvcrt's text mode already turns CR LF into LF and ends at Ctrl+Z.
bool reads_console(std::FILE* in);
int console_byte();
bool console_failed();

// Decided on the first read: 1 for a console, 2 for anything else.
inline int input_source = 0;

inline int next_byte(std::FILE* in)
{
    if (input_source == 0) {
        input_source = reads_console(in) ? 1 : 2;
    }
    return input_source == 1 ? console_byte() : std::getc(in);
}

inline bool input_failed(std::FILE* in)
{
    return console_failed() || std::ferror(in) != 0;
}

// Reads and drops the rest of a console line that the reader left unread, so that no key of it
// reaches what reads the console next.
void finish_console_line();
