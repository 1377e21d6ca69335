#pragma once

#include "score_reader.hpp"

#include <cstddef>

// Room for the shown form of a word: every shown byte, "..." and the terminating zero.
inline constexpr std::size_t SHOWN_TEXT_SIZE = SHOWN_WORD_MAX + 4;

// For GBK output: the first SHOWN_WORD_MAX bytes with control bytes as '?', then "..." when the
// word is longer. Returns the length written, not counting the terminating zero.
std::size_t shown_gbk(const word_bytes& word, char* out);

// For a UTF-8 terminal: as shown_gbk, but every byte that is not part of a valid UTF-8 sequence
// and every C1 control is also '?', and the cut never splits a character.
std::size_t shown_utf8(const word_bytes& word, char* out);

// Length of the valid UTF-8 sequence at p, of at most `available` bytes: 0 when the bytes there
// are not one, and -1 when they are the start of one that `available` cuts short.
int utf8_sequence(const unsigned char* p, std::size_t available);

// The code point of the valid sequence of `length` bytes at p.
char32_t utf8_code_point(const unsigned char* p, int length);

inline bool is_control(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
