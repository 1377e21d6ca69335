#pragma once

#include "messages.hpp"
#include "score_reader.hpp"
#include "text_encoding.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The characters of an offending word that are shown: those that end within its first
// SHOWN_WORD_MAX bytes, each byte that starts no valid character as '?', every hidden character
// as '?', and a combining mark as '?' when it would be the first, drawn over the text before.
struct shown_chars {
    char32_t chars[SHOWN_WORD_MAX];
    std::int32_t count;
    std::int32_t bytes_used; // of the word's bytes, at most SHOWN_WORD_MAX; for the tests
    bool longer;             // the word goes on: "..." follows
};

shown_chars decode_word(const word_bytes& word, encoding read_as);

// How a word's bytes are read: as they were encoded, else as their bytes suggest.
encoding encoding_of(const word_bytes& word);

// Room for the shown characters in any encoding, "..." and a terminating zero.
inline constexpr std::size_t SHOWN_TEXT_SIZE = 4 * SHOWN_WORD_MAX + 4;

// Writes the characters in `shown_as`, each one it lacks as '?', then "..." when the word is
// longer. Returns the length written, not counting the terminating zero.
std::size_t shown_text(const shown_chars& shown, encoding shown_as, char* out);

// Longer than any message with its number and shown word.
inline constexpr std::size_t LINE_SIZE = 512;

// `m` as bytes in `shown_as` into `out` (LINE_SIZE bytes), with "%d" as `number` and "%s" as the
// shown form of `word`, read as it was encoded. Returns the length.
std::size_t message_in(const message& m, encoding shown_as, std::int32_t number,
                       const word_bytes* word, char* out);

// Writes `m` to `stream` as bytes in `shown_as`. Returns false when the write failed.
bool write_in(std::FILE* stream, const message& m, encoding shown_as, std::int32_t number,
              const word_bytes* word);
