#pragma once

// The two GBK bytes of a character past ASCII, found among the pairs that the decoder reads, for
// a C library whose iconv decodes GBK but cannot encode it (musl's). False when no pair reads as
// it. gbk_pair_of falls back on it; the tests call it on glibc too.
bool gbk_pair_by_decoding(char32_t point, unsigned char* pair);
