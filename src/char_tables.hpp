#pragma once

// Unicode's tables for how a word is shown; src/char_tables.cpp is written by
// tools/make_char_tables.py.

// Whether a character is shown as '?': general categories Cc, Cf, Zl and Zp, and every
// Default_Ignorable_Code_Point.
bool is_hidden(char32_t c);

// General categories Mn, Mc and Me.
bool is_combining_mark(char32_t c);

// The Unicode version of the database that the tables were written from; for the tests.
const char* char_tables_unicode_version();
