#pragma once

// For the hold: reads and drops the rest of a console line that the reader left unread, so that
// no key of it reaches what reads the console next. Part of the byte source (byte_source.cpp),
// which alone knows where the line stands.
void finish_console_line();
