#pragma once

#include "messages.hpp"
#include "text_encoding.hpp"
#include "word.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Longer than any message with its number and shown word.
inline constexpr std::size_t LINE_SIZE = 512;

// `m` as bytes in `shown_as` into `out` (LINE_SIZE bytes), with "%d" as `number` and "%s" as the
// shown form of `word`, read as it was encoded. Returns the length.
std::size_t message_in(const message& m, encoding shown_as, std::int32_t number,
                       const word_bytes* word, char* out);

// Writes `m` to `stream` as bytes in `shown_as`. Returns false when the write failed.
bool write_in(std::FILE* stream, const message& m, encoding shown_as, std::int32_t number,
              const word_bytes* word);
