#pragma once

#include <cstddef>
#include <cstdint>

// Longer than any message with its number and shown word.
inline constexpr std::size_t LINE_SIZE = 512;

// Writes `format` to `out` (LINE_SIZE bytes) with "%d" as `number` and "%s" as the `word_length`
// bytes at `word`. `word_at`, when given, gets the offset where the word goes. Returns the length
// written.
std::size_t render(const char* format, std::int32_t number, const char* word,
                   std::size_t word_length, char* out, std::size_t* word_at = nullptr);
