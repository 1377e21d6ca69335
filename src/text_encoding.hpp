#pragma once

// The one answer to "which encoding?": how a stream shows text, the rule that the locale
// variables give a terminal, and how bytes in each encoding are read.

#include <cstddef>
#include <optional>

// GBK (read with GB18030's four-byte characters), UTF-8, or printable ASCII.
enum class encoding { gbk, utf8, ascii };

// The encoding that a codeset names, in any case ("UTF-8", "gb18030"); none for any other name.
std::optional<encoding> encoding_of_codeset(const char* codeset, std::size_t length);

// A terminal's encoding by the values of LC_ALL, LC_CTYPE and LANG (null when unset): the first
// non-empty one decides. No locale configured at all, and the C or POSIX locale, count as UTF-8.
// None when the name does not say, such as an alias.
std::optional<encoding> encoding_named_by(const char* lc_all, const char* lc_ctype,
                                          const char* lang);

// A terminal's encoding: by the locale variables' names, else by the installed locale, else
// ASCII. Decided once, on first use.
encoding terminal_encoding();

// One character at the start of some bytes: its length and code point. The length is 0 when the
// first byte starts no valid character, and -1 when the bytes there are cut short of one.
struct decoded {
    int length;
    char32_t point;
};
// GBK is read with GB18030's four-byte sequences: a pair that GBK leaves unassigned, or a sequence
// that the platform cannot convert, is one character, '?', and a single byte past ASCII is none.
// In ASCII each byte past it is none.
decoded decode_char(encoding e, const unsigned char* p, std::size_t available);

// For bytes from a file or a pipe, whose encoding nobody states: UTF-8 when they are UTF-8 and
// not all ASCII, else GBK. `cut`: the bytes stop where a longer run was cut, perhaps inside a
// character.
encoding guessed_encoding(const unsigned char* bytes, std::size_t length, bool cut);

// The bytes of a character in UTF-8, at most 4, or in GBK, at most 2 (one '?' for a character
// that GBK lacks); each returns their count.
std::size_t put_utf8(char32_t c, char* out);
std::size_t put_gbk(char32_t c, char* out);
