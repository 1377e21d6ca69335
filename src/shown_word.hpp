#pragma once

#include "score_reader.hpp"
#include "text_form.hpp"

#include <cstddef>
#include <cstdint>

// The characters of an offending word that are shown: those that end within its first
// SHOWN_WORD_MAX bytes, each byte that starts no valid character as '?', every hidden character
// as '?', and a combining mark as '?' when it would be the first, drawn over the text before.
struct shown_chars {
    char32_t chars[SHOWN_WORD_MAX];
    std::int32_t count;
    std::int32_t bytes_used; // of the word's bytes, at most SHOWN_WORD_MAX
    bool longer;             // the word goes on: "..." follows
};

// One character at the start of some bytes: its length and code point. The length is 0 when the
// first byte starts no valid character, and -1 when the bytes there are cut short of one.
struct decoded {
    int length;
    char32_t point;
};
using char_decoder = decoded (*)(const unsigned char* p, std::size_t available);

decoded utf8_char(const unsigned char* p, std::size_t available);
// GBK with GB18030's four-byte sequences: a pair that GBK leaves unassigned, or a sequence that
// the platform cannot convert, is one character, '?'. Single bytes past ASCII are none.
decoded gbk_char(const unsigned char* p, std::size_t available);
// For a terminal of any other character set: each byte past ASCII is none.
decoded ascii_char(const unsigned char* p, std::size_t available);

// The UTF-8 bytes of a character, at most 4; returns their count.
std::size_t put_utf8(char32_t c, char* out);

// For a word from a file or a pipe: UTF-8 when its bytes are UTF-8 and not all ASCII, else GBK.
char_decoder decoder_by_content(const word_bytes& word);

shown_chars decode_word(const word_bytes& word, char_decoder decode);

// Room for the shown characters in any form, "..." and a terminating zero.
inline constexpr std::size_t SHOWN_TEXT_SIZE = 4 * SHOWN_WORD_MAX + 4;

// Writes the characters in `form`, each one the form lacks as '?', then "..." when the word is
// longer. Returns the length written, not counting the terminating zero.
std::size_t shown_text(const shown_chars& shown, text_form form, char* out);
