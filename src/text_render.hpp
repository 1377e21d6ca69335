#pragma once

#include "messages.hpp"
#include "score_reader.hpp"
#include "shown_word.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Longer than any message with its number and shown word.
inline constexpr std::size_t LINE_SIZE = 512;

// Writes `format` to `out` (LINE_SIZE bytes) with "%d" as `number` and "%s" as the `word_length`
// bytes at `word`. `word_at`, when given, gets the offset where the word goes. Returns the length
// written.
std::size_t render(const char* format, std::int32_t number, const char* word,
                   std::size_t word_length, char* out, std::size_t* word_at = nullptr);

// Writes `m` to `stream` as bytes in `form`, with "%d" as `number` and "%s" as `word` read by the
// decoder that `decoder_for` picks for it. Returns false when the write failed.
bool write_in_form(std::FILE* stream, const message& m, text_form form, std::int32_t number,
                   const word_bytes* word, char_decoder (*decoder_for)(const word_bytes&));
