#pragma once

// The platform's half of the text encodings: GBK as it converts it, and the character set of the
// installed locale. Each platform has its own.

#include <cstddef>

// The character of a lead byte (0x81 to 0xFE) and trail byte (0x40 to 0xFE, not 0x7F); false
// when GBK does not assign the pair.
bool gbk_pair_char(unsigned char lead, unsigned char trail, char32_t* point);

// The two GBK bytes of a character past ASCII; false when GBK has no pair for it.
bool gbk_pair_of(char32_t point, unsigned char* pair);

// The character of a GB18030 four-byte sequence; false when the platform has no such converter
// or the sequence is unassigned.
bool gb18030_four_char(const unsigned char* four, char32_t* point);

// The character set's name of the installed locale that the locale variables choose, into `out`
// (`size` bytes, with a terminating zero); false where the platform cannot say.
bool installed_codeset(char* out, std::size_t size);
