#pragma once

// For the hold: reads and drops the rest of a console line that the reader left unread, so that
// no key of it reaches what reads the console next.
void finish_console_line();
