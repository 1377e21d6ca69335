#pragma once

#include "shown_word.hpp"

#include <cstddef>

// What the locale variables say of a terminal's character set.

enum class charset { utf8, gbk, other, unknown };

// The character set of a codeset's name, in any case; unknown for any other name.
charset codeset_charset(const char* codeset, std::size_t length);

// From the first non-empty of LC_ALL, LC_CTYPE and LANG. No locale configured at all counts as
// UTF-8, and an explicit LC_ALL=C as other. Unknown when the name does not say, such as an alias.
charset named_terminal_charset();

// What the installed locale of the variables says, where the name does not; each platform has
// its own. Unknown when it cannot say.
charset installed_locale_charset();

// A terminal's character set: by the name, else by the installed locale, else other. Decided
// once, on first use.
charset terminal_charset();

// How a terminal of that character set shows text, and how it sends what is typed.
text_form terminal_form(charset set);
char_decoder terminal_decoder(charset set);
