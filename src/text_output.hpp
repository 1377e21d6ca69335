#pragma once

#include "messages.hpp"
#include "score_reader.hpp"

#include <cstdint>
#include <cstdio>

// How a stream shows the program's text: the GBK bytes as they are (files, pipes and most
// terminals), UTF-8 (a terminal whose locale is UTF-8), or characters (a Windows console).
enum class text_form { gbk, utf8, console };

// Decided once for each stream, on first use.
text_form form_of(std::FILE* stream);

// Writes `m` in the stream's form, with "%d" as `number` and "%s" as the shown form of `word`.
// Returns false when the write failed.
bool write_message(std::FILE* stream, const message& m, std::int32_t number = 0,
                   const word_bytes* word = nullptr);

// The locale that decides the terminal form: the first non-empty of LC_ALL, LC_CTYPE and LANG.
const char* locale_name();

// Whether a locale's name says that its character set is UTF-8 (".UTF-8" or ".utf8", any case).
bool names_utf8(const char* name);
