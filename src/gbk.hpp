#pragma once

// GBK as the platform converts it; each platform has its own.

// The character of a lead byte (0x81 to 0xFE) and trail byte (0x40 to 0xFE, not 0x7F); false
// when GBK does not assign the pair.
bool gbk_pair_char(unsigned char lead, unsigned char trail, char32_t* point);

// The two GBK bytes of a character past ASCII; false when GBK has no pair for it.
bool gbk_pair_of(char32_t point, unsigned char* pair);

// The character of a GB18030 four-byte sequence; false when the platform has no such converter
// or the sequence is unassigned.
bool gb18030_four_char(const unsigned char* four, char32_t* point);
